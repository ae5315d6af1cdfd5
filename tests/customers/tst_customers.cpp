// The Customer section and the needs assessment, driven offscreen through the real
// widgets on a real database in a temporary folder.
#include "TestSupport.h"
#include "customers/CustomerSection.h"
#include "customers/NeedsEditor.h"
#include "database/DataModule.h"
#include "records/EditingFlag.h"
#include "records/NameSearchDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextEdit>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using rw::CustomerSection;
using rw::DataModule;
using rw::NameSearchDialog;
using rw::NeedsEditor;
using rw::MsgButton;

namespace {

// A row written straight into the database before the section opens. Positional initialisation
// fills the first name and surname and keeps the non-empty postcode and telephone defaults, so
// such a client passes the save check.
struct Client
{
    QString first;
    QString surname;
    QString postcode = QStringLiteral("AB1 2CD");
    QString phone = QStringLiteral("01234 567890");
    // Needs row: none when empty; else the minutes of tasks 1..9 (ticked when > 0).
    QList<int> needs = {};
    // Left empty, the business name is written as NULL.
    QString businessName = {};
};

QString sqlError(QSqlQuery& q) { return q.lastError().text(); }

// Builds one customer section over a fresh agency folder. Members are built in declaration order,
// so the data module exists before the search dialog takes its address. The section is declared
// last, so it is destroyed first, while the module, the flag and the dialog it points at still
// exist.
struct Fixture
{
    rwtest::TempAgency agency;
    rwtest::ScriptedServices services;
    DataModule data;
    rw::EditingFlag editingFlag;
    NameSearchDialog search{&data};
    rw::RecordServices context;
    std::unique_ptr<CustomerSection> section;

    // Clients are inserted with SQL before the data folder is set and the tables opened, so the
    // opened tables already hold them. The section is shown at a fixed size because click only
    // presses buttons that are visible.
    explicit Fixture(const QList<Client>& clients = {})
    {
        agency.createDatabase();
        for (const Client& c : clients)
            addClient(c);
        data.setDataFolder(agency.data());
        data.customerTable()->open();
        data.needsTable()->open();
        // The section reaches the data, the editing flag, the folder and the search dialog only
        // through this context, so the tests inspect the very objects the section changes.
        context.data = &data;
        context.editing = &editingFlag;
        context.workingFolder = agency.working();
        context.search = &search;
        section = std::make_unique<CustomerSection>(context);
        section->resize(689, 530);
        section->show();
        section->enter();
    }

    // A connection to the same data folder the section uses, for setup and for checking what was
    // written.
    QSqlDatabase db() const { return rw::Database::connection(agency.data()); }

    // Makes the engine refuse every `event` (INSERT, UPDATE or DELETE) on a table, and
    // take them again.
    void refuse(const QString& event, const QString& table, const QString& message) const
    {
        // refusingTrigger yields a BEFORE INSERT trigger, and replacing that text retargets it to
        // the requested event. The condition literal differs by engine: "true" on the server, "1"
        // on the data file. Every such trigger is named refuse, which is the name takeAgain drops.
        exec(rwtest::refusingTrigger(QStringLiteral("refuse"), table,
                                     rwtest::onServer() ? QStringLiteral("true") : QStringLiteral("1"), message)
                 .replace(QStringLiteral("BEFORE INSERT"), QStringLiteral("BEFORE ") + event));
    }
    void takeAgain(const QString& table) const { exec(rwtest::droppingTrigger(QStringLiteral("refuse"), table)); }

    // Failing setup SQL aborts the run with qFatal, so a broken fixture is never reported as a
    // behaviour failure.
    void exec(const QString& sql) const
    {
        QSqlQuery q(db());
        if (!rwtest::exec(q, sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(sqlError(q)));
    }

    int addClient(const Client& c) const
    {
        QSqlQuery q(db());
        const rw::Engine& engine = rw::engineOf(db());
        // The engine's returning clause is appended so that insertedRowid can read back the new
        // key in the same way on either engine.
        q.prepare(QStringLiteral("INSERT INTO customer (BusinessName, Firstname, Surname, Postcode, Telephone) "
                                 "VALUES (?, ?, ?, ?, ?)") +
                  engine.returningRowid());
        for (const QString& v : {c.businessName, c.first, c.surname, c.postcode, c.phone})
            q.addBindValue(v.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v));
        if (!q.exec())
            qFatal("%s", qPrintable(sqlError(q)));
        const int key = int(engine.insertedRowid(q));
        // Example: needs {20,0,0,0,0,0,0,0,10} gives N1=1, T1=20, N2–N8=0, T2–T8=0, N9=1, T9=10
        // and TotalMins=30. A shorter list such as {5} sets only N1, T1 and TotalMins; the other
        // columns keep their defaults.
        if (!c.needs.isEmpty()) {
            QStringList cols{QStringLiteral("CustomerID")};
            QVariantList vals{key};
            int total = 0;
            for (int i = 0; i < c.needs.size(); ++i) {
                cols << QStringLiteral("N%1").arg(i + 1) << QStringLiteral("T%1").arg(i + 1);
                vals << (c.needs[i] > 0 ? 1 : 0) << c.needs[i];
                total += c.needs[i];
            }
            cols << QStringLiteral("TotalMins");
            vals << total;
            QSqlQuery n(db());
            // One "?" per column keeps the placeholders in step with vals, which were appended in
            // the same order as cols.
            n.prepare(QStringLiteral("INSERT INTO needs (%1) VALUES (%2)")
                          .arg(cols.join(QLatin1Char(',')), QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(','))));
            for (const QVariant& v : vals)
                n.addBindValue(v);
            if (!n.exec())
                qFatal("%s", qPrintable(sqlError(n)));
        }
        return key;
    }

    // Returns the first column of the first row as an int; a failed statement or an empty result
    // aborts the run.
    int count(const QString& sql) const
    {
        QSqlQuery q(db());
        if (!rwtest::exec(q, sql) || !q.next())
            qFatal("%s: %s", qPrintable(sql), qPrintable(sqlError(q)));
        return q.value(0).toInt();
    }

    // Unlike count, a query with no row gives a null QVariant. A NULL column also comes back null,
    // which the tests use to check unwritten fields.
    QVariant value(const QString& sql) const
    {
        QSqlQuery q(db());
        if (!rwtest::exec(q, sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(sqlError(q)));
        return q.next() ? q.value(0) : QVariant();
    }

    // Finds a control by object name anywhere under the section. It aborts when the control is
    // absent, so a renamed control stops the run at once instead of failing later through a null
    // pointer.
    template<class T>
    T* w(const QString& name) const
    {
        T* found = section->findChild<T*>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }

    // Clicks a button the way a user can: only when it is shown and enabled.
    bool click(const QString& name) const
    {
        // mouseClick on a hidden or disabled button would silently do nothing. Returning false
        // lets the caller's QVERIFY fail at the click itself.
        auto* b = w<QPushButton>(name);
        if (!b->isVisible() || !b->isEnabled()) {
            qWarning("%s is not offered (visible %d, enabled %d)", qPrintable(name), b->isVisible(), b->isEnabled());
            return false;
        }
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
    }

    // selectAll first, so the typed keys replace the box's text. The keys go through the box's own
    // input handling, including any length limit or validator.
    void type(const QString& box, const QString& text) const
    {
        auto* e = w<QLineEdit>(box);
        e->selectAll();
        QTest::keyClicks(e, text);
    }

    // Sets both controls directly rather than by keystrokes; minutesInput tests typed minutes
    // separately.
    void setTask(int task, bool ticked, int minutes) const
    {
        w<QCheckBox>(QStringLiteral("cbNeed%1").arg(task))->setChecked(ticked);
        w<QSpinBox>(QStringLiteral("edNeedMins%1").arg(task))->setValue(minutes);
    }

    // Rejected boxes are marked with a yellow base colour; any other colour counts as unmarked.
    bool yellow(const QString& box) const
    {
        return w<QLineEdit>(box)->palette().color(QPalette::Base) == QColor(Qt::yellow);
    }

    // Hidden tabs keep their index in the widget, so this walks every index and lists only the
    // texts a user can see, in tab order.
    QStringList visibleTabs() const
    {
        auto* tabs = w<QTabWidget>(QStringLiteral("pcCustomer"));
        QStringList out;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                out << tabs->tabText(i);
        return out;
    }

    // The texts of all messages shown through the scripted services, oldest first. Answers to
    // questions must be queued before the click that asks them.
    QStringList messages() const { return services.messages.texts(); }
};

const QString kSaveNew = QStringLiteral("Do you want to save the New Record?");
const QString kSaveUpdated = QStringLiteral("Do you want to save the Updated Record?");
// Shown when no needs row can be written for the current client.
const QString kNoNeedsRow = QStringLiteral("Unable to update needs database [RWL:L01720]");

// The buttons that need a current customer: disabled while the table is empty, enabled once a
// client exists.
const QString kRecordButtons[] = {QStringLiteral("btnCustDelete"), QStringLiteral("btnCustEdit"),
                                  QStringLiteral("btnCustSearch"), QStringLiteral("viewcustcomment"),
                                  QStringLiteral("btnViewNeeds")};

} // namespace

class TestCustomers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RW_SKIP_WITHOUT_SERVER(); }
    void emptyTableThenFirstClient();
    void saveCheck_data();
    void saveCheck();
    void saveQuestionRefused();
    void totals_data();
    void totals();
    void clientWithoutNeedsRow();
    void needsCancelReloadsStored();
    void deleteAnswer_data();
    void deleteAnswer();
    void needsLookupUsesIndex();
    void deleteLastClient();
    void businessNameOverwritten();
    void failures_data();
    void failures();
    void needsUpdateFailureKeepsEditing();
    void statesShowTheirPages();
    void formattingOnLeavingBoxes();
    void longInputIsCut();
    void minutesInput();
    void searchMovesToClient();
    void homeAsksToLeave();
    void changedOnAnotherDesk();
};

void TestCustomers::emptyTableThenFirstClient()
{
    Fixture f;
    for (const QString& b : kRecordButtons)
        QVERIFY2(!f.w<QPushButton>(b)->isEnabled(), qPrintable(b));
    QVERIFY(f.w<QPushButton>(QStringLiteral("btnCustInsert"))->isEnabled());
    QVERIFY(f.w<QPushButton>(QStringLiteral("BitBtn7"))->isEnabled());

    // CANCEL leaves them disabled; a saved client enables them.
    f.editingFlag.set(true);
    // The flag was set by hand just before, so this checks that Insert clears it; Edit sets it
    // again, as saveQuestionRefused shows.
    QVERIFY(f.click(QStringLiteral("btnCustInsert")));
    QVERIFY(!f.editingFlag.isSet());
    QCOMPARE(f.section->state(), CustomerSection::State::Inserting);
    QVERIFY(f.click(QStringLiteral("btnCustCancel")));
    QCOMPARE(f.section->state(), CustomerSection::State::View);
    QVERIFY(!f.w<QPushButton>(QStringLiteral("btnCustEdit"))->isEnabled());

    QVERIFY(f.click(QStringLiteral("btnCustInsert")));
    f.type(QStringLiteral("dbeCustFirstname"), QStringLiteral("Ann"));
    f.type(QStringLiteral("dbeCustSurname"), QStringLiteral("Lee"));
    f.type(QStringLiteral("dbeCustPostcode"), QStringLiteral("SE1 7PB"));
    f.type(QStringLiteral("dbeCustTelephone"), QStringLiteral("0207"));
    // The first message on saving is the save question; Yes lets the check and the write go ahead.
    f.services.messages.queueAnswer(MsgButton::Yes);
    QVERIFY(f.click(QStringLiteral("btnCustSave")));
    QCOMPARE(f.messages(), QStringList{kSaveNew});
    QCOMPARE(f.section->state(), CustomerSection::State::View);
    for (const QString& b : kRecordButtons)
        QVERIFY2(f.w<QPushButton>(b)->isEnabled(), qPrintable(b));

    // The new client has its needs row at once: nothing ticked, every minute 0, also
    // in the task slots that no screen shows.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM customer")), 1);
    const int key = f.value(QStringLiteral("SELECT BusinessUnique FROM customer")).toInt();
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM needs WHERE CustomerID = %1").arg(key)), 1);
    QStringList sums;
    for (int k = 1; k <= 20; ++k)
        sums << QStringLiteral("N%1 + T%1").arg(k);
    QCOMPARE(f.count(QStringLiteral("SELECT %1 + TotalMins FROM needs").arg(sums.join(QLatin1Char('+')))), 0);
    // BusinessName was never typed, yet the save writes "not required" into it.
    QCOMPARE(f.value(QStringLiteral("SELECT BusinessName FROM customer")).toString(), QStringLiteral("not required"));
    // The header labels show the newly saved client straight away.
    QCOMPARE(f.w<QLabel>(QStringLiteral("lblCustHeadFirstname"))->text(), QStringLiteral("Ann"));
    QCOMPARE(f.w<QLabel>(QStringLiteral("dbtCustTelephone"))->text(), QStringLiteral("0207"));
}

void TestCustomers::saveCheck_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("postcode");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("rejected");

    // The message counts the rejected boxes: one, two or four. Text of only spaces or only a tab
    // counts as empty, as the first-name and surname rows show.
    const QString one = QStringLiteral("1 entry has invalid data! please correct and try again [RWL:L01858]");
    QTest::newRow("phone missing") << "Ann" << "Lee" << "SE1 7PB" << "" << one
                                   << QStringList{QStringLiteral("dbeCustTelephone")};
    QTest::newRow("first name of spaces, no post code")
        << "   " << "Lee" << "" << "0207"
        << "2 entries have invalid data! please correct and try again [RWL:L01858]"
        << QStringList{QStringLiteral("dbeCustFirstname"), QStringLiteral("dbeCustPostcode")};
    QTest::newRow("surname of a tab") << "Ann" << "\t" << "SE1" << "0207" << one
                                      << QStringList{QStringLiteral("dbeCustSurname")};
    QTest::newRow("nothing")
        << "" << "" << "" << "" << "4 entries have invalid data! please correct and try again [RWL:L01858]"
        << QStringList{QStringLiteral("dbeCustFirstname"), QStringLiteral("dbeCustSurname"),
                       QStringLiteral("dbeCustPostcode"), QStringLiteral("dbeCustTelephone")};
}

void TestCustomers::saveCheck()
{
    QFETCH(QString, first);
    QFETCH(QString, surname);
    QFETCH(QString, postcode);
    QFETCH(QString, phone);
    QFETCH(QString, message);
    QFETCH(QStringList, rejected);
    const QStringList checked{QStringLiteral("dbeCustFirstname"), QStringLiteral("dbeCustSurname"),
                              QStringLiteral("dbeCustPostcode"), QStringLiteral("dbeCustTelephone")};

    Fixture f;
    QVERIFY(f.click(QStringLiteral("btnCustInsert")));
    // The boxes start in the standard window colour.
    for (const QString& b : checked)
        QCOMPARE(f.w<QLineEdit>(b)->palette().color(QPalette::Base), f.section->palette().color(QPalette::Base));
    // Empty values are skipped rather than typed, so those boxes stay as Insert left them.
    for (int i = 0; i < 4; ++i)
        if (!QStringList{first, surname, postcode, phone}[i].isEmpty())
            f.type(checked[i], QStringList{first, surname, postcode, phone}[i]);
    f.services.messages.queueAnswer(MsgButton::Yes);
    QVERIFY(f.click(QStringLiteral("btnCustSave")));
    // The check runs only after Yes, so the save question always comes first and the check's
    // message second.
    QCOMPARE(f.messages(), (QStringList{kSaveNew, message}));
    for (const QString& b : checked)
        QCOMPARE(f.yellow(b), rejected.contains(b));
    // A rejected save stays in Inserting with nothing written, so the user can correct the marked
    // boxes.
    QCOMPARE(f.section->state(), CustomerSection::State::Inserting);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM customer")), 0);

    QVERIFY(f.click(QStringLiteral("btnCustCancel")));
    // After Cancel each box is compared with plain white, whereas the opening check compared it
    // with the section's own base colour.
    for (const QString& b : checked)
        QCOMPARE(f.w<QLineEdit>(b)->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(f.section->state(), CustomerSection::State::View);
    // Cancelling after a rejected save leaves neither a customer row nor a needs row.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM customer")) + f.count(QStringLiteral("SELECT COUNT(*) FROM needs")), 0);
}

void TestCustomers::saveQuestionRefused()
{
    // The phone is empty and stored as NULL; the save check would reject it if it ran.
    Fixture f({{.first = QStringLiteral("Ann"), .surname = QStringLiteral("Lee"), .phone = QString(), .businessName = QStringLiteral("Acme")}});
    QVERIFY(f.click(QStringLiteral("btnCustEdit")));
    // Edit sets the shared editing flag that Insert clears.
    QVERIFY(f.editingFlag.isSet());
    f.type(QStringLiteral("dbeCustSurname"), QStringLiteral("Leigh"));
    f.services.messages.queueAnswer(MsgButton::No);
    QVERIFY(f.click(QStringLiteral("btnCustSave")));
    // No check (the empty phone stays unmarked), no write, still editing.
    QCOMPARE(f.messages(), QStringList{kSaveUpdated});
    QVERIFY(!f.yellow(QStringLiteral("dbeCustTelephone")));
    QCOMPARE(f.section->state(), CustomerSection::State::Editing);
    // With No the surname stays Lee and BusinessName keeps Acme. A written save would replace Acme
    // with "not required", as businessNameOverwritten shows.
    QCOMPARE(f.value(QStringLiteral("SELECT Surname || BusinessName FROM customer")).toString(), QStringLiteral("LeeAcme"));
}

void TestCustomers::totals_data()
{
    QTest::addColumn<bool>("onNeedsPage");
    QTest::addColumn<QList<int>>("ticked"); // tasks ticked
    QTest::addColumn<QList<int>>("minutes"); // minutes of tasks 1..9
    QTest::addColumn<int>("total");

    // Ticks do not affect the total. mixed ticks only task 9, yet task 2's unticked 30 minutes
    // count: 30 + 15 = 45. full gives 9 × 240 = 2160, the largest total, since 240 is the most a
    // task box accepts.
    const QList<int> mixed{0, 30, 0, 0, 0, 0, 0, 0, 15};
    const QList<int> full(9, 240);
    QTest::newRow("new client: unticked minutes count") << false << QList<int>{9} << mixed << 45;
    QTest::newRow("new client: all at 240") << false << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} << full << 2160;
    QTest::newRow("needs page: unticked minutes count") << true << QList<int>{9} << mixed << 45;
    QTest::newRow("needs page: all at 240, none ticked") << true << QList<int>{} << full << 2160;
}

void TestCustomers::totals()
{
    QFETCH(bool, onNeedsPage);
    QFETCH(QList<int>, ticked);
    QFETCH(QList<int>, minutes);
    QFETCH(int, total);

    // The existing client has 5 minutes on every task (TotalMins 45). On the needs page that row
    // is rewritten; on the insert path a second client gets a new row and Bob's row stays.
    Fixture f({{.first = QStringLiteral("Bob"), .surname = QStringLiteral("Ash"), .needs = QList<int>(9, 5)}});
    if (onNeedsPage) {
        QVERIFY(f.click(QStringLiteral("btnViewNeeds")));
        QVERIFY(f.click(QStringLiteral("btnNeedsEdit")));
    } else {
        QVERIFY(f.click(QStringLiteral("btnCustInsert")));
        f.type(QStringLiteral("dbeCustFirstname"), QStringLiteral("Cy"));
        f.type(QStringLiteral("dbeCustSurname"), QStringLiteral("Cole"));
        f.type(QStringLiteral("dbeCustPostcode"), QStringLiteral("X1"));
        f.type(QStringLiteral("dbeCustTelephone"), QStringLiteral("1"));
    }
    for (int task = 1; task <= 9; ++task)
        f.setTask(task, ticked.contains(task), minutes[task - 1]);
    f.services.messages.queueAnswer(MsgButton::Yes);
    // Only the customer save asks a question; on the needs-page path the queued Yes is never used.
    QVERIFY(f.click(onNeedsPage ? QStringLiteral("btnSaveNeeds") : QStringLiteral("btnCustSave")));

    const QString who = onNeedsPage ? QStringLiteral("Ash") : QStringLiteral("Cole");
    QSqlQuery q(f.db());
    // The row is found through the client's surname, so the same checks serve both paths.
    QVERIFY(q.exec(QStringLiteral("SELECT n.* FROM needs n JOIN customer c ON c.BusinessUnique = n.CustomerID "
                                  "WHERE c.Surname = '%1'").arg(who)));
    QVERIFY(q.next());
    for (int task = 1; task <= 9; ++task) {
        QCOMPARE(q.value(QStringLiteral("N%1").arg(task)).toInt(), ticked.contains(task) ? 1 : 0);
        QCOMPARE(q.value(QStringLiteral("T%1").arg(task)).toInt(), minutes[task - 1]);
    }
    QCOMPARE(q.value(QStringLiteral("TotalMins")).toInt(), total);
    QVERIFY(!q.next());
    // The count is 1 on the needs page, where Bob's row is rewritten in place, and 2 after an
    // insert: Bob's row plus the new client's.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM needs")), onNeedsPage ? 1 : 2);
    // The editor is emptied when it is put away.
    QCOMPARE(f.section->needsEditor()->totalMinutes(), 0);
    if (onNeedsPage) {
        QCOMPARE(f.section->state(), CustomerSection::State::NeedsView);
        // The needs view labels show the stored values even though the editor itself was cleared.
        QCOMPARE(f.w<QLabel>(QStringLiteral("dbtTotalMins"))->text(), QString::number(total));
        QCOMPARE(f.w<QLabel>(QStringLiteral("dbtT9"))->text(), QString::number(minutes[8]));
        QCOMPARE(f.w<QCheckBox>(QStringLiteral("dbcbN9"))->isChecked(), ticked.contains(9));
    }
}

void TestCustomers::clientWithoutNeedsRow()
{
    // Positional initialisation gives no needs list, so this client has no needs row at all.
    Fixture f({{QStringLiteral("Ann"), QStringLiteral("Lee")}});
    QVERIFY(f.click(QStringLiteral("btnCustEdit")));
    // With no row to load, the editor starts empty instead of failing.
    QCOMPARE(f.section->needsEditor()->totalMinutes(), 0);
    for (int task = 1; task <= 9; ++task)
        QVERIFY(!f.section->needsEditor()->ticked(task));
    f.setTask(3, true, 60);
    f.type(QStringLiteral("dbeCustMobile"), QStringLiteral("07700"));
    f.services.messages.queueAnswer(MsgButton::Yes);
    QVERIFY(f.click(QStringLiteral("btnCustSave")));
    // The client is written; no needs row is made.
    QCOMPARE(f.messages(), (QStringList{kSaveUpdated, kNoNeedsRow}));
    QCOMPARE(f.value(QStringLiteral("SELECT Mobile FROM customer")).toString(), QStringLiteral("07700"));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM needs")), 0);
    QCOMPARE(f.section->state(), CustomerSection::State::View);

    // The needs page shows nothing needed; its EDIT then UPDATE makes the row.
    QVERIFY(f.click(QStringLiteral("btnViewNeeds")));
    // With no row the total label is blank, not 0.
    QCOMPARE(f.w<QLabel>(QStringLiteral("dbtTotalMins"))->text(), QString());
    QVERIFY(f.click(QStringLiteral("btnNeedsEdit")));
    QCOMPARE(f.section->needsEditor()->totalMinutes(), 0);
    f.setTask(1, true, 20);
    // The needs-page UPDATE asks no question. It creates the row under the current client's key,
    // with the ticks and minutes from the editor.
    QVERIFY(f.click(QStringLiteral("btnSaveNeeds")));
    const int key = f.value(QStringLiteral("SELECT BusinessUnique FROM customer")).toInt();
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM needs WHERE CustomerID = %1 AND N1 = 1 AND T1 = 20 "
                                    "AND TotalMins = 20").arg(key)),
             1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM needs")), 1);
    QCOMPARE(f.w<QLabel>(QStringLiteral("dbtTotalMins"))->text(), QStringLiteral("20"));
    // Still two messages: the needs save added none.
    QCOMPARE(f.messages().size(), 2);
}

void TestCustomers::needsCancelReloadsStored()
{
    // The stored row has N1 = 1, T1 = 20, N9 = 1, T9 = 10 and TotalMins 30.
    Fixture f({{.first = QStringLiteral("Ann"), .surname = QStringLiteral("Lee"), .needs = {20, 0, 0, 0, 0, 0, 0, 0, 10}}});
    QVERIFY(f.click(QStringLiteral("btnViewNeeds")));
    QCOMPARE(f.w<QLabel>(QStringLiteral("dbtT1"))->text(), QStringLiteral("20"));
    QCOMPARE(f.w<QLabel>(QStringLiteral("dbtTotalMins"))->text(), QStringLiteral("30"));
    QVERIFY(f.click(QStringLiteral("btnNeedsEdit")));
    QCOMPARE(f.section->needsEditor()->minutes(1), 20);
    QVERIFY(f.section->needsEditor()->ticked(1));
    f.setTask(1, false, 99);
    f.setTask(2, true, 45);
    // Cancel throws away both edits. The stored row and the view keep the old values, and the next
    // EDIT reloads them.
    QVERIFY(f.click(QStringLiteral("btnCancelNeeds")));
    QCOMPARE(f.section->state(), CustomerSection::State::NeedsView);
    QCOMPARE(f.value(QStringLiteral("SELECT T1 || '/' || T2 || '/' || TotalMins FROM needs")).toString(),
             QStringLiteral("20/0/30"));
    QCOMPARE(f.w<QLabel>(QStringLiteral("dbtT1"))->text(), QStringLiteral("20"));
    QVERIFY(f.click(QStringLiteral("btnNeedsEdit")));
    QCOMPARE(f.section->needsEditor()->minutes(1), 20);
    QCOMPARE(f.section->needsEditor()->minutes(2), 0);
    QVERIFY(!f.section->needsEditor()->ticked(2));
    // UPDATE with nothing changed writes the same values again.
    QVERIFY(f.click(QStringLiteral("btnSaveNeeds")));
    // N1, T1, T9 and TotalMins are concatenated: 1 and 20 run together as "120", followed by
    // "/10/30".
    QCOMPARE(f.value(QStringLiteral("SELECT '' || N1 || T1 || '/' || T9 || '/' || TotalMins FROM needs")).toString(),
             QStringLiteral("120/10/30"));
    QVERIFY(f.click(QStringLiteral("btnNeedsBack")));
    QCOMPARE(f.section->state(), CustomerSection::State::View);
    // None of EDIT, CANCEL, the needs UPDATE or Back asks anything.
    QVERIFY(f.messages().isEmpty());
}

void TestCustomers::deleteAnswer_data()
{
    QTest::addColumn<MsgButton>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("yes") << MsgButton::Yes << true;
    QTest::newRow("no") << MsgButton::No << false;
    // None stands for the question being closed without a button; it must act like No.
    QTest::newRow("box closed") << MsgButton::None << false;
}

void TestCustomers::deleteAnswer()
{
    QFETCH(MsgButton, answer);
    QFETCH(bool, deleted);
    // Two clients of the same name: only the current one and its needs row go.
    Fixture f({{.first = QStringLiteral(" Ann  "), .surname = QStringLiteral("Lee "), .phone = QStringLiteral("111"), .needs = {10}},
               {.first = QStringLiteral(" Ann  "), .surname = QStringLiteral("Lee "), .phone = QStringLiteral("222"), .needs = {20}},
               {.first = QStringLiteral("Zoe"), .surname = QStringLiteral("Young"), .needs = {30}}});
    // Moves off the first row before reading the key. The key comes from the table because the
    // names do not tell the two Ann Lee rows apart.
    f.data.customerTable()->next();
    const int key = f.data.customerTable()->field(QStringLiteral("BusinessUnique")).asInteger();
    f.services.messages.queueAnswer(answer);
    QVERIFY(f.click(QStringLiteral("btnCustDelete")));
    // The question shows the names with their padding trimmed: " Ann  " and "Lee " become "Ann
    // Lee".
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Delete Ann Lee: Are you sure?")});
    // The counts show that exactly one customer and its one needs row go, matched by key, while
    // the other Ann Lee stays.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM customer")), deleted ? 2 : 3);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM customer WHERE BusinessUnique = %1").arg(key)), deleted ? 0 : 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM needs")), deleted ? 2 : 3);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM needs WHERE CustomerID = %1").arg(key)), deleted ? 0 : 1);
    if (deleted) // the table moves to the next client, and the needs page follows it
        QCOMPARE(f.data.needsTable()->field(QStringLiteral("TotalMins")).asInteger(), 30);
}

void TestCustomers::needsLookupUsesIndex()
{
    // A deleted client's needs row is found by CustomerID alone; that must not scan.
    if (rwtest::onServer())
        QSKIP("the plan is the data file's; the server's own planner chooses its indexes");
    // Only an empty database is needed: the plan is read from the statement, and nothing is
    // deleted.
    Fixture f;
    QSqlQuery q(f.db());
    // EXPLAIN QUERY PLAN describes how the data file's engine would run the delete without running
    // it. Each row carries its description text in the fourth column, index 3.
    QVERIFY(q.exec(QStringLiteral("EXPLAIN QUERY PLAN DELETE FROM needs WHERE CustomerID = 7")));
    QString plan;
    while (q.next())
        plan += q.value(3).toString() + QLatin1Char('\n');
    // The plan text must name an index and the CustomerID column.
    QVERIFY2(plan.contains(QStringLiteral("INDEX")) && plan.contains(QStringLiteral("CustomerID")), qPrintable(plan));
}

void TestCustomers::deleteLastClient()
{
    Fixture f({{.first = QStringLiteral("Ann"), .surname = QStringLiteral("Lee"), .needs = {5}}});
    f.services.messages.queueAnswer(MsgButton::Yes);
    QVERIFY(f.click(QStringLiteral("btnCustDelete")));
    // The only client and its needs row are both gone.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM customer")) + f.count(QStringLiteral("SELECT COUNT(*) FROM needs")), 0);
    for (const QString& b : kRecordButtons)
        QVERIFY2(!f.w<QPushButton>(b)->isEnabled(), qPrintable(b));

    // The handlers refuse an empty table themselves as well.
    f.services.messages.clear();
    // Calling the handlers directly gets past the disabled buttons, so each handler's own
    // empty-table check produces the messages below, in call order.
    f.section->onDeleteClicked();
    f.section->onEditClicked();
    f.section->onSearchClicked();
    QCOMPARE(f.messages(), (QStringList{QStringLiteral("Unable to DELETE as there are no records. [RWL:L01658]"),
                                        QStringLiteral("Unable to EDIT as there are no customer records. [RWL:L01697]"),
                                        QStringLiteral("Unable to search = no customer records in database. [RWL:L00775]")}));
    QCOMPARE(f.section->state(), CustomerSection::State::View);
}

void TestCustomers::businessNameOverwritten()
{
    Fixture f({{.first = QStringLiteral("Ann"), .surname = QStringLiteral("Lee"), .needs = {5}, .businessName = QStringLiteral("Lee Holdings Ltd")}});
    QVERIFY(f.click(QStringLiteral("btnCustEdit")));
    auto* comments = f.w<QTextEdit>(QStringLiteral("dbreCustComments"));
    comments->setFocus();
    QTest::keyClicks(comments, QStringLiteral("Prefers mornings"));
    f.services.messages.queueAnswer(MsgButton::Yes);
    QVERIFY(f.click(QStringLiteral("btnCustSave")));
    QCOMPARE(f.messages(), QStringList{kSaveUpdated});
    // The stored "Lee Holdings Ltd" is replaced by "not required", as happens for a new client.
    QCOMPARE(f.value(QStringLiteral("SELECT BusinessName FROM customer")).toString(), QStringLiteral("not required"));
    // The comments are stored as rich text and shown again on the comments page.
    QVERIFY(f.value(QStringLiteral("SELECT Comments FROM customer")).toString().startsWith(QStringLiteral("{\\rtf")));
    // The comments page reloads the stored rich text and shows it as plain text.
    QVERIFY(f.click(QStringLiteral("viewcustcomment")));
    QCOMPARE(comments->toPlainText(), QStringLiteral("Prefers mornings"));
    // The needs row is rewritten from the editor, which loaded it.
    QCOMPARE(f.value(QStringLiteral("SELECT T1 || '/' || TotalMins FROM needs")).toString(), QStringLiteral("5/5"));
}

void TestCustomers::failures_data()
{
    QTest::addColumn<QString>("action"); // insert, edit or delete
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("clients");
    QTest::addColumn<int>("needsRows");
    QTest::addColumn<bool>("clientPending"); // left unwritten in its editing state

    const QString newFailed = QStringLiteral("Unable to save new record in Customer database [RWL:L01873]");
    const QString updFailed = QStringLiteral("Unable to update record in Customer database [RWL:L01871]");
    // The rows show the order of writes. An insert writes the customer, then creates a needs row,
    // then updates it: refusing the needs insert leaves 2 clients and 1 needs row, and refusing
    // the needs update leaves 2 and 2. A delete removes the customer before its needs row, so
    // refusing the needs delete leaves 0 clients and 1 needs row.
    QTest::newRow("new client not written") << "insert" << "BEFORE INSERT ON customer" << newFailed << 1 << 1 << true;
    QTest::newRow("new client's needs row not created")
        << "insert" << "BEFORE INSERT ON needs" << newFailed << 2 << 1 << false;
    QTest::newRow("new client's needs row not written")
        << "insert" << "BEFORE UPDATE ON needs" << newFailed << 2 << 2 << false;
    QTest::newRow("changed client not written") << "edit" << "BEFORE UPDATE ON customer" << updFailed << 1 << 1 << true;
    QTest::newRow("changed client's needs row not written")
        << "edit" << "BEFORE UPDATE ON needs" << updFailed << 1 << 1 << false;
    QTest::newRow("client not deleted")
        << "delete" << "BEFORE DELETE ON customer"
        << "Unable to delete specified record from customer database. [RWL:L01480]" << 1 << 1 << false;
    QTest::newRow("needs row not deleted")
        << "delete" << "BEFORE DELETE ON needs"
        << "Unable to delete specified record from needs database. [RWL:L01489]" << 0 << 1 << false;
}

void TestCustomers::failures()
{
    QFETCH(QString, action);
    QFETCH(QString, trigger);
    QFETCH(QString, message);
    QFETCH(int, clients);
    QFETCH(int, needsRows);
    QFETCH(bool, clientPending);

    Fixture f({{.first = QStringLiteral("Ann"), .surname = QStringLiteral("Lee"), .needs = {5}}});
    // "BEFORE <event> ON <table>"
    f.refuse(trigger.section(QLatin1Char(' '), 1, 1), trigger.section(QLatin1Char(' '), 3, 3), QStringLiteral("refused"));
    // A single Yes answers either the delete question or the save question.
    f.services.messages.queueAnswer(MsgButton::Yes);
    if (action == u"delete") {
        QVERIFY(f.click(QStringLiteral("btnCustDelete")));
    } else {
        QVERIFY(f.click(action == u"insert" ? QStringLiteral("btnCustInsert") : QStringLiteral("btnCustEdit")));
        f.type(QStringLiteral("dbeCustFirstname"), QStringLiteral("Cy"));
        f.type(QStringLiteral("dbeCustSurname"), QStringLiteral("Cole"));
        f.type(QStringLiteral("dbeCustPostcode"), QStringLiteral("CC1"));
        f.type(QStringLiteral("dbeCustTelephone"), QStringLiteral("999"));
        // Task 2 is set to 40 minutes, so any needs write that got through would show up as T2 =
        // 40.
        f.setTask(2, true, 40);
        QVERIFY(f.click(QStringLiteral("btnCustSave")));
    }
    // Each case gives exactly two messages: the question, then the failure text.
    QCOMPARE(f.messages().last(), message);
    QCOMPARE(f.messages().size(), 2);
    // The section returns to View even when the customer row stays unwritten; the pending edit is
    // kept by the dataset, not by the screen state.
    QCOMPARE(f.section->state(), CustomerSection::State::View);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM customer")), clients);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM needs")), needsRows);
    // Whatever failed, the old row's needs minutes are untouched and nothing half-written
    // stays pending in the needs table.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM needs WHERE T2 = 40")), 0);
    // The needs dataset is back in Browse, so no change to it is waiting to be posted.
    QVERIFY(f.data.needsTable()->state() == rw::Dataset::State::Browse);
    // The customer dataset stays out of Browse exactly in the rows where its own write was
    // refused.
    QCOMPARE(f.data.customerTable()->state() != rw::Dataset::State::Browse, clientPending);
    if (clientPending) // the typed values are kept, neither written nor dropped
        QCOMPARE(f.data.customerTable()->field(QStringLiteral("Surname")).asString(), QStringLiteral("Cole"));
    if (clientPending && action == u"insert") {
        // The unwritten client has no key: its needs cannot be edited into an orphan row.
        QVERIFY(f.click(QStringLiteral("btnViewNeeds")));
        QVERIFY(f.click(QStringLiteral("btnNeedsEdit")));
        // EDIT on the needs page is refused with the same text as a missing needs row, and the
        // state stays NeedsView.
        QCOMPARE(f.messages().last(), QStringLiteral("Unable to update needs database [RWL:L01720]"));
        QCOMPARE(f.section->state(), CustomerSection::State::NeedsView);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM needs WHERE CustomerID IS NULL")), 0);
    }
}

void TestCustomers::needsUpdateFailureKeepsEditing()
{
    Fixture f({{.first = QStringLiteral("Ann"), .surname = QStringLiteral("Lee"), .needs = {5}}});
    // Every UPDATE on needs is now refused with the text "needs locked".
    f.refuse(QStringLiteral("UPDATE"), QStringLiteral("needs"), QStringLiteral("needs locked"));
    QVERIFY(f.click(QStringLiteral("btnViewNeeds")));
    QVERIFY(f.click(QStringLiteral("btnNeedsEdit")));
    f.setTask(4, true, 50);
    QVERIFY(f.click(QStringLiteral("btnSaveNeeds")));
    QCOMPARE(f.messages().size(), 1);
    // The engine's own message text reaches the user, and no question comes before it.
    QVERIFY2(f.messages().first().contains(QStringLiteral("needs locked")), qPrintable(f.messages().first()));
    // A refused needs save keeps the editor open with the typed minutes, so the user can try
    // again.
    QCOMPARE(f.section->state(), CustomerSection::State::NeedsEditing);
    QCOMPARE(f.section->needsEditor()->minutes(4), 50);
    f.takeAgain(QStringLiteral("needs"));
    QVERIFY(f.click(QStringLiteral("btnSaveNeeds")));
    // Once the trigger is dropped the same values save: 5 minutes for task 1 from the stored row
    // plus 50 for task 4 give 55.
    QCOMPARE(f.value(QStringLiteral("SELECT TotalMins FROM needs")).toInt(), 55);
    QCOMPARE(f.section->state(), CustomerSection::State::NeedsView);
}

void TestCustomers::statesShowTheirPages()
{
    Fixture f({{.first = QStringLiteral("Ann"), .surname = QStringLiteral("Lee"), .needs = {5}}});
    auto shown = [&](const QString& name) { return f.section->findChild<QWidget*>(name)->isVisible(); };
    const QStringList groups{QStringLiteral("navCustomer"), QStringLiteral("pnlCustSearch"), QStringLiteral("pnlCustButtons")};
    const QStringList needsButtons{QStringLiteral("btnNeedsEdit"), QStringLiteral("btnNeedsBack"),
                                   QStringLiteral("btnSaveNeeds"), QStringLiteral("btnCancelNeeds")};

    // In View only the Customer Details tab is visible, together with the navigation, search and
    // record-button groups, and no save panel.
    QCOMPARE(f.visibleTabs(), QStringList{QStringLiteral("Customer Details")});
    for (const QString& g : groups)
        QVERIFY(shown(g));
    QVERIFY(!shown(QStringLiteral("pnlCustSave")));

    QVERIFY(f.click(QStringLiteral("viewcustcomment")));
    QCOMPARE(f.visibleTabs(), QStringList{QStringLiteral("Comments")});
    for (const QString& g : groups)
        QVERIFY(!shown(g));
    // The comments page is read-only outside editing.
    QVERIFY(f.w<QTextEdit>(QStringLiteral("dbreCustComments"))->isReadOnly());
    QVERIFY(f.click(QStringLiteral("btnCustCommentBack")));
    QCOMPARE(f.visibleTabs(), QStringList{QStringLiteral("Customer Details")});

    QVERIFY(f.click(QStringLiteral("btnViewNeeds")));
    QCOMPARE(f.visibleTabs(), QStringList{QStringLiteral("Needs Assessment")});
    // The needs view shows the stored labels and not the editor; after EDIT the two swap over.
    QVERIFY(shown(QStringLiteral("dbtTotalMins")) && !shown(QStringLiteral("NeedsEditor")));
    QVERIFY(shown(QStringLiteral("btnNeedsEdit")) && shown(QStringLiteral("btnNeedsBack")));
    QVERIFY(!shown(QStringLiteral("btnSaveNeeds")) && !shown(QStringLiteral("btnCancelNeeds")));
    QVERIFY(f.click(QStringLiteral("btnNeedsEdit")));
    QVERIFY(shown(QStringLiteral("NeedsEditor")) && !shown(QStringLiteral("dbtTotalMins")));
    QVERIFY(!shown(QStringLiteral("btnNeedsEdit")) && shown(QStringLiteral("btnSaveNeeds")));
    QVERIFY(f.click(QStringLiteral("btnCancelNeeds")));
    QVERIFY(f.click(QStringLiteral("btnNeedsBack")));

    QVERIFY(f.click(QStringLiteral("btnCustEdit")));
    QCOMPARE(f.visibleTabs(), (QStringList{QStringLiteral("Amending Customer Details"), QStringLiteral("Comments"),
                                          QStringLiteral("Needs Assessment")}));
    // Edit opens on the amend page, with the comments and needs tabs also visible.
    QCOMPARE(f.w<QTabWidget>(QStringLiteral("pcCustomer"))->currentWidget()->objectName(), QStringLiteral("tsCustAmend"));
    QVERIFY(shown(QStringLiteral("pnlCustSave")));
    for (const QString& g : groups)
        QVERIFY(!shown(g));
    QVERIFY(!f.w<QTextEdit>(QStringLiteral("dbreCustComments"))->isReadOnly());
    // Index 3 counts hidden tabs as well, since hidden tabs keep their positions.
    f.w<QTabWidget>(QStringLiteral("pcCustomer"))->setCurrentIndex(3);
    QVERIFY(shown(QStringLiteral("NeedsEditor")));
    // During a customer edit the needs editor is saved through the customer buttons, so its own
    // four buttons stay hidden.
    for (const QString& b : needsButtons)
        QVERIFY2(!shown(b), qPrintable(b));
    // Edit loads the editor from the client's row (5 minutes); Cancel then clears it back to 0.
    QCOMPARE(f.section->needsEditor()->minutes(1), 5);
    QVERIFY(f.click(QStringLiteral("btnCustCancel")));
    QCOMPARE(f.section->needsEditor()->minutes(1), 0);
    QCOMPARE(f.visibleTabs(), QStringList{QStringLiteral("Customer Details")});
    // None of these moves between pages asks a question.
    QVERIFY(f.messages().isEmpty());
}

void TestCustomers::formattingOnLeavingBoxes()
{
    Fixture f;
    QVERIFY(f.click(QStringLiteral("btnCustInsert")));
    // Name boxes get a capital first letter and the rest lower case, so the D after Mc and the s
    // after the hyphen end up lower case. Address and county boxes capitalise each word and keep
    // leading spaces. The postcode goes to upper case, and email and telephone stay as typed.
    const struct
    {
        const char* box;
        const char* typed;
        const char* shown;
    } cases[] = {{"dbeCustFirstname", "jOHN", "John"},
                 {"dbeCustSurname", "mcDONALD-smith", "Mcdonald-smith"},
                 {"dbeCustAddress1", "12 high STREET", "12 High Street"},
                 {"dbeCustAddress2", "  old town", "  Old Town"},
                 {"dbeCustAddress3", "LONDON", "London"},
                 {"dbeCustCounty", "greater london", "Greater London"},
                 {"dbeCustPostcode", "se1 7pb", "SE1 7PB"},
                 {"dbeCustEmail", "Ann.Lee@Example.com", "Ann.Lee@Example.com"},
                 {"dbeCustTelephone", "0207 abc", "0207 abc"}};
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.box);
        f.type(name, QString::fromLatin1(c.typed));
        // A FocusOut event is sent straight to the box to run its leave-the-box formatting without
        // moving real focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(f.w<QLineEdit>(name), &out);
        QCOMPARE(f.w<QLineEdit>(name)->text(), QString::fromLatin1(c.shown));
    }
    f.services.messages.queueAnswer(MsgButton::Yes);
    QVERIFY(f.click(QStringLiteral("btnCustSave")));
    QCOMPARE(f.messages(), QStringList{kSaveNew});
    // The save stores the formatted text, not what was typed.
    QCOMPARE(f.value(QStringLiteral("SELECT Firstname || '|' || Surname || '|' || Address1 || '|' || Address2 || '|' || "
                                    "Address3 || '|' || County || '|' || Postcode || '|' || Email FROM customer"))
                 .toString(),
             QStringLiteral("John|Mcdonald-smith|12 High Street|  Old Town|London|Greater London|SE1 7PB|Ann.Lee@Example.com"));
}

void TestCustomers::longInputIsCut()
{
    Fixture f;
    QVERIFY(f.click(QStringLiteral("btnCustInsert")));
    // 70 characters is longer than the widest field, which is 50.
    const QString longText(70, QLatin1Char('x'));
    const struct
    {
        const char* field;
        int size;
    } fields[] = {{"Firstname", 25}, {"Surname", 25}, {"Address1", 40}, {"Address2", 40}, {"Address3", 30},
                  {"County", 25},    {"Postcode", 8},  {"Telephone", 25}, {"Mobile", 25},  {"Email", 50}};
    for (const auto& fd : fields)
        f.type(QStringLiteral("dbeCust") + QString::fromLatin1(fd.field), longText);
    f.services.messages.queueAnswer(MsgButton::Yes);
    QVERIFY(f.click(QStringLiteral("btnCustSave")));
    QCOMPARE(f.messages(), QStringList{kSaveNew});
    // Each stored value is exactly the field's size in x's: 25 for the names, 8 for the postcode,
    // 50 for the email, and so on.
    for (const auto& fd : fields)
        QCOMPARE(f.value(QStringLiteral("SELECT %1 FROM customer").arg(QString::fromLatin1(fd.field))).toString(),
                 QString(fd.size, QLatin1Char('x')));
}

void TestCustomers::minutesInput()
{
    // The editor is built on its own, with no database or section behind it.
    NeedsEditor editor;
    editor.show();
    QSpinBox* box = editor.minutesBox(2);
    QCOMPARE(box->text(), QStringLiteral("0"));
    QCOMPARE(box->toolTip(), QStringLiteral("select number of minutes for this task"));
    QVERIFY(box->alignment() & Qt::AlignRight);

    // Typed text that is not a minute count from 0 to 240 never becomes the value.
    const struct
    {
        const char* typed;
        int value;
    } typed[] = {{"abc", 0}, {"-5", 5}, {"300", 30}, {"240", 240}, {"17", 17}};
    for (const auto& t : typed) {
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(t.typed));
        QCOMPARE(box->value(), t.value);
    }

    // The horizontal spin control stops at both ends.
    auto* down = editor.findChild<QToolButton*>(QStringLiteral("udNeedMins2Down"));
    auto* up = editor.findChild<QToolButton*>(QStringLiteral("udNeedMins2Up"));
    QVERIFY(down && up);
    // From 1, one step down reaches 0 and a second stays at 0. From 239 the value stops at 240,
    // whether stepped by button or by arrow key.
    box->setValue(1);
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(box->value(), 0);
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(box->value(), 0);
    box->setValue(239);
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(box->value(), 240);
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(box->value(), 240);
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->value(), 240);

    QCOMPARE(editor.taskBox(1)->text(), QStringLiteral("Personal Care (washing, dressing)"));
    QCOMPARE(editor.taskBox(3)->text(), QStringLiteral("Personal Hygiene (toileting etc)"));
    QCOMPARE(editor.taskBox(9)->text(), QStringLiteral("Medication"));
    // clear() unticks every task and sets every minute back to 0.
    editor.taskBox(9)->setChecked(true);
    editor.clear();
    QVERIFY(!editor.ticked(9));
    QCOMPARE(editor.totalMinutes(), 0);
}

void TestCustomers::searchMovesToClient()
{
    Fixture f({{QStringLiteral("Ann"), QStringLiteral("Adams")}, {QStringLiteral("John"), QStringLiteral("Smith")},
               {QStringLiteral("Tom"), QStringLiteral("Taylor")}});
    // The personnel option is ticked beforehand, so the test can show that the section unticks it.
    f.search.searchPersonnelCheck()->setChecked(true);
    bool groupsHidden = false;
    // The dialog runs modally inside the click, so this zero-delay timer fires while it is open.
    // It records whether the section hid its groups, types part of a surname and presses OK. Using
    // the dialog as the context object drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, &f.search, [&] {
        groupsHidden = !f.w<QWidget>(QStringLiteral("navCustomer"))->isVisible() &&
                       !f.w<QWidget>(QStringLiteral("pnlCustButtons"))->isVisible() &&
                       !f.w<QWidget>(QStringLiteral("pnlCustSearch"))->isVisible();
        f.search.surnameEdit()->setText(QStringLiteral("smi"));
        f.search.okButton()->click();
    });
    // click returns only after the dialog has closed, so groupsHidden has already been set.
    QVERIFY(f.click(QStringLiteral("btnCustSearch")));
    QVERIFY(groupsHidden);
    QVERIFY(!f.search.searchPersonnelCheck()->isChecked());
    QVERIFY(f.w<QWidget>(QStringLiteral("pnlCustButtons"))->isVisible());
    // The section has moved to the one client whose surname starts with "smi".
    QCOMPARE(f.w<QLabel>(QStringLiteral("lblCustHeadSurname"))->text(), QStringLiteral("Smith"));
}

void TestCustomers::homeAsksToLeave()
{
    Fixture f({{QStringLiteral("Ann"), QStringLiteral("Lee")}});
    // The spy counts emissions of homeRequested.
    QSignalSpy home(f.section.get(), &rw::Section::homeRequested);
    QVERIFY(f.click(QStringLiteral("BitBtn7")));
    QCOMPARE(home.count(), 1);
    // HOME is offered only in the View state.
    QVERIFY(f.click(QStringLiteral("btnCustInsert")));
    // Once Insert is pressed, HOME is hidden.
    QVERIFY(!f.w<QPushButton>(QStringLiteral("BitBtn7"))->isVisible());
}

// A client changed on another desk while this one edits it: the save is refused with the
// fields changed there; No shows their version, Yes saves what is on screen over it.
void TestCustomers::changedOnAnotherDesk()
{
    // Three positional values plus a needs list give one client with a single 30-minute task.
    Fixture f({{QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("AB1 2CD"), QStringLiteral("01234 567890"),
                {30}}});
    // A second, separately named connection writes to the same database while the section is
    // editing.
    QSqlDatabase other = f.agency.otherConnection(QStringLiteral("otherdesk"));
    QVERIFY(other.open());
    auto elsewhere = [&other](const QString& sql) {
        QSqlQuery q(other);
        QVERIFY2(rwtest::exec(q, sql), qPrintable(q.lastError().text()));
    };
    const QString refused = QStringLiteral("Another desk changed this record after you opened it. Save your changes "
                                           "over theirs?");

    QVERIFY(f.click(QStringLiteral("btnCustEdit")));
    f.type(QStringLiteral("dbeCustMobile"), QStringLiteral("07700"));
    elsewhere(QStringLiteral("UPDATE customer SET Surname = 'Leigh'"));
    // The answers are used in order: Yes to the save question, then No to the question about
    // overwriting.
    f.services.messages.queueAnswer(MsgButton::Yes);
    f.services.messages.queueAnswer(MsgButton::No);
    QVERIFY(f.click(QStringLiteral("btnCustSave")));
    QCOMPARE(f.messages(), (QStringList{kSaveUpdated, refused}));
    // The message detail names the fields changed on the other connection.
    QVERIFY2(f.services.messages.shown.at(1).detail.startsWith(QStringLiteral("Changed on the other desk: Surname.")),
             qPrintable(f.services.messages.shown.at(1).detail));
    QCOMPARE(f.section->state(), CustomerSection::State::View);
    // With No nothing from the screen is written. The surname is the other connection's Leigh, the
    // typed mobile is dropped and stays NULL, and the dataset now shows that version.
    QCOMPARE(f.value(QStringLiteral("SELECT Surname FROM customer")).toString(), QStringLiteral("Leigh"));
    QVERIFY(f.value(QStringLiteral("SELECT Mobile FROM customer")).isNull());
    QCOMPARE(f.data.customerTable()->field(QStringLiteral("Surname")).asString(), QStringLiteral("Leigh"));

    // Edited again from their version; keeping mine puts the screen's postcode back.
    QVERIFY(f.click(QStringLiteral("btnCustEdit")));
    f.type(QStringLiteral("dbeCustMobile"), QStringLiteral("07700"));
    elsewhere(QStringLiteral("UPDATE customer SET Postcode = 'ZZ9 9ZZ'"));
    // Two Yes answers: save, then overwrite.
    f.services.messages.queueAnswer(MsgButton::Yes);
    f.services.messages.queueAnswer(MsgButton::Yes);
    QVERIFY(f.click(QStringLiteral("btnCustSave")));
    QCOMPARE(f.messages().mid(2), (QStringList{kSaveUpdated, refused}));
    QCOMPARE(f.section->state(), CustomerSection::State::View);
    QCOMPARE(f.value(QStringLiteral("SELECT Mobile FROM customer")).toString(), QStringLiteral("07700"));
    // The whole screen is written over the other change, so the postcode goes back to AB1 2CD as
    // loaded when Edit began. Leigh stays because the screen already held it.
    QCOMPARE(f.value(QStringLiteral("SELECT Postcode FROM customer")).toString(), QStringLiteral("AB1 2CD"));
    QCOMPARE(f.value(QStringLiteral("SELECT Surname FROM customer")).toString(), QStringLiteral("Leigh"));
    // Closing the connection and dropping this handle before removeDatabase stops Qt reporting
    // that the connection is still in use.
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("otherdesk"));
}

// QTEST_MAIN creates a full application object, which the widgets need.
QTEST_MAIN(TestCustomers)
#include "tst_customers.moc"
