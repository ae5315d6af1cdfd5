/*
 * Drives the personnel section, a page of employee records, through widget tests against a fresh
 * temporary agency database for each test. `init` opens the personnel and customer tables and
 * points the stored queries at the agency's data, and `start` puts the section in an active window
 * and enters it. Tests act as a user would: they click buttons, send key events and queue replies
 * for the scripted message service, always before the click that asks. They then check the
 * section's state, its widgets and, through `stored`, the rows the engine really holds. Triggers
 * make the engine refuse writes, and `OtherDesk` acts as a second user on the same server
 * database.
 */
#include "TestSupport.h"
#include "database/DataModule.h"
#include "dataui/DataControls.h"
#include "personnel/NationalInsuranceEdit.h"
#include "personnel/PersonnelSection.h"
#include "records/DateBox.h"
#include "records/EditingFlag.h"
#include "records/NameSearchDialog.h"
#include "scheduling/core/StoreQueries.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtEndian>

using namespace rw;
using State = PersonnelSection::State;

namespace {
// The NI box's stored text when nothing has been typed: every letter and digit slot is a space and
// the four dashes stay, the same shape as "AB-12-34-56-C".
const QString kEmptyNI = QStringLiteral("  -  -  -  - ");

// One employee for `addPeople`; the post code has a default so tests that do not care about it
// need give only the two names.
struct Person
{
    const char* first;
    const char* surname;
    const char* postcode = "AB1 2CD";
};

// A trigger that refuses every `event` (INSERT, UPDATE or DELETE) on the employees, on
// the agency's engine.
QString refusingTrigger(const QString& name, const QString& event, const QString& message)
{
    // The rwtest trigger is written for inserts, so its "BEFORE INSERT" text is replaced with the
    // chosen event; the third argument is spelled `true` on the server and `1` on the file engine.
    // If the helper's text ever lacked "BEFORE INSERT", the replace would change nothing and the
    // trigger would stay an insert trigger.
    return rwtest::refusingTrigger(name, QStringLiteral("personaldetails"),
                                   rwtest::onServer() ? QStringLiteral("true") : QStringLiteral("1"), message)
        .replace(QStringLiteral("BEFORE INSERT"), QStringLiteral("BEFORE ") + event);
}
// The statement that removes a trigger made by `refusingTrigger` under the same name, so the
// engine takes that kind of write again.
QString droppingTrigger(const QString& name) { return rwtest::droppingTrigger(name, QStringLiteral("personaldetails")); }

// The save check marks a rejected box by its Base colour, yellow, and an accepted or reset box
// white; tests compare this colour.
QColor base(QWidget* w) { return w->palette().color(QPalette::Base); }

// Types into a box the way a user does: the box gets the focus first (so leaving it
// later runs its exit formatting), and any character, accented ones too, is a key press.
void type(QWidget* box, const QString& text)
{
    // Tab focus makes the box the focus widget through the normal focus path, so the box that had
    // focus before loses it and its exit formatting runs. An empty `text` therefore only moves the
    // focus, which some tests use to leave the previous box.
    box->setFocus(Qt::TabFocusReason);
    for (QChar c : text) {
        // Key code 0 with the character as the event text makes a line or text edit insert the
        // text itself, so characters that have no Qt::Key value, such as "é", are typed like any
        // other.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        // `sendEvent` delivers at once, so the box holds the typed text as soon as `type` returns,
        // with no event loop needed.
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}
} // namespace

// QTest runs each private slot as one test, with `init` before it and `cleanup` after, so no test
// sees another's records, widgets or queued answers.
class TestPersonnelSection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RW_SKIP_WITHOUT_SERVER(); }
    void init();
    void cleanup();

    void viewShowsCurrentRecord();
    void statesAndPages_data();
    void statesAndPages();
    void recordButtonsFollowTheTable_data();
    void recordButtonsFollowTheTable();
    void emptyTableRefusals_data();
    void emptyTableRefusals();
    void insertDefaultsAndSave();
    void editLoadsStoredValues();
    void datesThroughEditAndSave_data();
    void datesThroughEditAndSave();
    void saveQuestionNoChangesNothing();
    void saveCheck_data();
    void saveCheck();
    void rejectedSaveThenCorrectAndCancel();
    void failedWriteKeepsValuesPending_data();
    void failedWriteKeepsValuesPending();
    void deleteQuestion_data();
    void deleteQuestion();
    void deleteLastAndFailure();
    void formattingOnExit_data();
    void formattingOnExit();
    void formattingOnExitWithoutTyping();
    void longNameIsCut();
    void niMaskTyping();
    void niMaskRefusesPartFill();
    void niMaskHasNoClipboard();
    void photo_data();
    void photo();
    void searchHidesGroupsAndMoves();
    void healthNotesStoredAsRichText();
    void sameScheduleNameIsAskedAbout_data();
    void sameScheduleNameIsAskedAbout();
    void renameCarriesTheVisits_data();
    void renameCarriesTheVisits();
    void twoDesksOneRecord_data();
    void twoDesksOneRecord();
    void pageShowsOtherDesksChanges();
    void lostConnectionKeepsTyping();

private:
    void addPeople(const QList<Person>& people);
    void start();
    void click(QPushButton* b);
    // Replies are handed out in the order they were queued, one per message box, so every answer
    // must be queued before the click whose box takes it.
    void answer(MsgButton b) { m_services->messages.queueAnswer(b); }
    // Every message text shown since the services were created or last cleared, in the order
    // shown.
    QStringList messages() const { return m_services->messages.texts(); }
    QVariant stored(const QString& sql);
    // The dataset the section shows; tests move it, edit it or read its fields directly to set up
    // or check a record.
    Table* table() const { return m_data->personnelTable(); }
    QString writeFile(const QString& name, const QByteArray& bytes);

    // Owns the temporary agency folders and database; reset last in `cleanup` because everything
    // else points into it.
    std::unique_ptr<rwtest::TempAgency> m_agency;
    std::unique_ptr<rwtest::ScriptedServices> m_services;
    std::unique_ptr<DataModule> m_data;
    std::unique_ptr<EditingFlag> m_editingFlag;
    std::unique_ptr<QWidget> m_window;
    // Owned by `m_window` as its parent, so it is destroyed with the window and never deleted on
    // its own.
    NameSearchDialog* m_search = nullptr;
    std::unique_ptr<sched::StoreQueries> m_store;
    std::unique_ptr<ChangeNotices> m_notices;
    // The services the section is built from; `start` fills it and `cleanup` empties it once the
    // section has gone.
    RecordServices m_context;
    // Owned by `m_window`; valid only between `start` and `cleanup`.
    PersonnelSection* s = nullptr;

    // A control of the section, found by its object name.
    template <class T>
    T* ui(const char* name) const
    {
        // `findChild` searches all descendants by object name. `Q_ASSERT` stops a wrong name only
        // in debug builds; in other builds a missing control gives a null pointer.
        T* w = s->findChild<T*>(QString::fromLatin1(name));
        Q_ASSERT(w);
        return w;
    }
};

namespace {
// A second desk on the same server database: a working folder of its own whose data is
// the first desk's, with its own connection and tables.
struct OtherDesk
{
    // Declared before `folder`, which is initialised from its path; members are initialised in
    // declaration order, so this order is required.
    QTemporaryDir dir;
    QString folder = dataFolderOf(dir.path());
    DataModule data;
    // The folder is switched to the server database before the DataModule uses it, so this desk's
    // table reads the same rows as the first desk's.
    explicit OtherDesk(const rwtest::TempAgency& agency)
    {
        // The service name and the agency's server database are the first desk's, so both desks
        // open the same data over separate connections.
        Database::useServer(folder, {QString::fromLatin1(rwtest::kTestService), agency.serverDatabase});
        data.setDataFolder(folder);
        data.personnelTable()->open();
    }
    ~OtherDesk()
    {
        // The table is closed while the folder still points at the server; the folder is then
        // switched back to file data, and after this body the members are destroyed in reverse
        // order, the temporary directory last.
        data.personnelTable()->close();
        Database::useFile(folder);
    }
    Table* people() { return data.personnelTable(); }
};
} // namespace

void TestPersonnelSection::init()
{
    // A new agency and database for each test, so every test starts with empty personnel and
    // customer tables.
    m_agency = std::make_unique<rwtest::TempAgency>();
    m_agency->createDatabase();
    m_services = std::make_unique<rwtest::ScriptedServices>();
    m_data = std::make_unique<DataModule>();
    m_data->setDataFolder(m_agency->data());
    m_data->personnelTable()->open();
    m_data->customerTable()->open();
    m_editingFlag = std::make_unique<EditingFlag>();
    m_store = std::make_unique<sched::StoreQueries>();
    // Each stored query looks up the agency's data through its database name, so the section's
    // schedule checks read this test's database.
    for (Query* q : m_store->all())
        q->setDatabaseName(m_agency->data());
    m_notices = std::make_unique<ChangeNotices>();
}

void TestPersonnelSection::cleanup()
{
    // The window goes first: it deletes the section and the search dialog, which still point at
    // the data, flag, store and notices freed below.
    m_window.reset();
    m_store.reset();
    m_notices.reset();
    // The context holds raw pointers to objects freed next, so it is cleared rather than left
    // pointing at them.
    m_context = RecordServices();
    m_data.reset();
    m_editingFlag.reset();
    m_services.reset();
    m_agency.reset();
    // The section was deleted with the window; the pointer is cleared so it cannot be used by
    // mistake.
    s = nullptr;
}

void TestPersonnelSection::addPeople(const QList<Person>& people)
{
    for (const Person& p : people) {
        // Writing straight to the table skips the section's save check and exit formatting, so
        // names are stored exactly as given, lower-case or padded; `formattingOnExitWithoutTyping`
        // and `deleteLastAndFailure` depend on this. Each person is inserted and posted in turn,
        // and the last one added is current when this returns.
        table()->insert();
        table()->setValue(QStringLiteral("Firstname"), QString::fromUtf8(p.first));
        table()->setValue(QStringLiteral("Surname"), QString::fromUtf8(p.surname));
        table()->setValue(QStringLiteral("Postcode"), QString::fromUtf8(p.postcode));
        table()->post();
    }
}

// Builds the section in a window of the main window's size and enters it.
void TestPersonnelSection::start()
{
    m_window = std::make_unique<QWidget>();
    // The dialog's parent is the window, so it is destroyed with the section in `cleanup`.
    m_search = new NameSearchDialog(m_data.get(), m_window.get());
    m_context.data = m_data.get();
    m_context.editing = m_editingFlag.get();
    m_context.search = m_search;
    m_context.workingFolder = m_agency->working();
    // The section is built from the context filled just above, so these fields must be set before
    // this line.
    s = new PersonnelSection(m_context, {m_store.get(), m_notices.get()}, m_window.get());
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(s);
    // The window is shown at the size of the main window, as the comment on `start` says, so tests
    // see the controls laid out as a user would.
    m_window->resize(689, 530);
    m_window->show();
    // Focus checks and keyboard input need an active window; the wait makes sure the window system
    // has activated it before any test types.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // A failing QVERIFY here returns from `start` only; the test is marked failed but the calling
    // test body still carries on.
    QVERIFY(s->enter());
}

void TestPersonnelSection::click(QPushButton* b)
{
    // A user can press only a visible, enabled button, so the test fails, naming the button,
    // instead of clicking one the user could not reach.
    QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(b->objectName()));
    QTest::mouseClick(b, Qt::LeftButton);
}

QVariant TestPersonnelSection::stored(const QString& sql)
{
    QSqlQuery q(Database::connection(m_agency->data()));
    // A failed query or one with no rows gives an invalid QVariant, which reads as 0 from `toInt`
    // and "" from `toString`; tests expecting "no row" rely on this.
    if (!rwtest::exec(q, sql) || !q.next())
        return {};
    return q.value(0);
}

QString TestPersonnelSection::writeFile(const QString& name, const QByteArray& bytes)
{
    // The photos folder under the working folder is where the picture dialog opens, as the `photo`
    // test checks, so the file is written there.
    QDir(m_agency->working()).mkpath(QStringLiteral("photos"));
    const QString path = m_agency->working() + QStringLiteral("/photos/") + name;
    QFile f(path);
    // An empty path is returned when the file cannot be written in full, which `photo` would then
    // queue as the chosen file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

void TestPersonnelSection::viewShowsCurrentRecord()
{
    // Two people are added; Ann Lee gets a date of birth and an NI number so that the view's date
    // format and NI label can be checked later.
    addPeople({{"Ann", "Lee"}, {"Bob", "Zane"}});
    table()->first();
    table()->edit();
    table()->setValue(QStringLiteral("DOB"), QDate(1975, 3, 9));
    table()->setValue(QStringLiteral("NatInsuranceNo"), QStringLiteral("AB-12-34-56-C"));
    table()->post();
    table()->last(); // entering does not move the record
    start();
    // Bob Zane is shown because he was current before entering and entering keeps the current
    // record.
    QCOMPARE(ui<QLabel>("DBTextFirstname")->text(), QStringLiteral("Bob"));
    QCOMPARE(ui<QLabel>("DBTextSurname")->text(), QStringLiteral("Zane"));
    // The first name is shown in red and bold, as these two checks require.
    QCOMPARE(ui<QLabel>("DBTextFirstname")->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(ui<QLabel>("DBTextFirstname")->font().bold());
    // The navigator's First button moves the table, and the labels follow the new current record.
    QTest::mouseClick(ui<DBNavigator>("DBNavigator1")->firstButton(), Qt::LeftButton);
    QCOMPARE(ui<QLabel>("DBTextFirstname")->text(), QStringLiteral("Ann"));
    // The stored date 1975-03-09 is shown as day/month/year: "09/03/1975".
    QCOMPARE(s->findChild<QLabel*>(QStringLiteral("DBTextDOB"))->text(), QStringLiteral("09/03/1975"));
    QCOMPARE(s->findChild<QLabel*>(QStringLiteral("DBTextNatInsuranceNo"))->text(), QStringLiteral("AB-12-34-56-C"));
    // The photo label keeps a fixed 101 by 101 size and scales any picture to fit it.
    QCOMPARE(ui<QLabel>("DBImage1")->size(), QSize(101, 101));
    QVERIFY(ui<QLabel>("DBImage1")->hasScaledContents());
}

void TestPersonnelSection::statesAndPages_data()
{
    // Each row gives the button that leaves View, the state it leads to, the tabs then visible
    // (the first one current), whether the search, button and navigator groups stay shown, and the
    // button that returns to View.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<bool>("groupsShown");
    QTest::addColumn<QString>("back");
    // Inserting and editing share these three tabs; the health and comments views each show only
    // their own tab.
    const QStringList editTabs{"Amending Personal Details", "Health", "Comments"};
    QTest::newRow("HEALTH") << "viewhealth" << int(State::HealthView) << QStringList{"Health"} << false << "btnCloseHealth";
    QTest::newRow("COMMENTS") << "viewcomment" << int(State::CommentsView) << QStringList{"Comments"} << false
                              << "btnCloseComments";
    QTest::newRow("INSERT") << "btnPersonalAdd" << int(State::Inserting) << editTabs << false << "btnPersonalCancel";
    QTest::newRow("EDIT") << "btnPersonalEdit" << int(State::Editing) << editTabs << false << "btnPersonalCancel";
}

void TestPersonnelSection::statesAndPages()
{
    QFETCH(QString, button);
    QFETCH(int, state);
    QFETCH(QStringList, tabs);
    QFETCH(bool, groupsShown);
    QFETCH(QString, back);
    addPeople({{"Ann", "Lee"}});
    start();
    // The titles of the visible tabs in tab order, to compare with each row's list.
    auto visibleTabs = [this] {
        QStringList out;
        for (int i = 0; i < ui<QTabWidget>("pcPersonal")->count(); ++i)
            if (ui<QTabWidget>("pcPersonal")->isTabVisible(i))
                out << ui<QTabWidget>("pcPersonal")->tabText(i);
        return out;
    };
    // True only when the search panel, the button panel and the navigator are all visible; each
    // state leaving View hides all of them.
    auto groupsVisible = [this] {
        return ui<QWidget>("pnlSearch")->isVisible() && ui<QWidget>("pnlButtons")->isVisible() && ui<DBNavigator>("DBNavigator1")->isVisible();
    };
    QCOMPARE(visibleTabs(), QStringList{"Personal Details"});
    // In View, only the personal details page is current.
    QCOMPARE(ui<QTabWidget>("pcPersonal")->currentWidget(), ui<QWidget>("tsPersonalDetails"));
    QVERIFY(groupsVisible());
    QVERIFY(!ui<QWidget>("pnlSave")->isVisible());

    click(s->findChild<QPushButton*>(button));
    QCOMPARE(int(s->state()), state);
    QCOMPARE(visibleTabs(), tabs);
    // The first tab in the row's list is the one made current when the state is entered.
    QCOMPARE(ui<QTabWidget>("pcPersonal")->tabText(ui<QTabWidget>("pcPersonal")->currentIndex()), tabs.first());
    QCOMPARE(groupsVisible(), groupsShown);
    // Only inserting and editing show the save panel and make the health and comments editors
    // writable; the two views show them read-only.
    const bool editing = state == int(State::Inserting) || state == int(State::Editing);
    QCOMPARE(ui<QWidget>("pnlSave")->isVisible(), editing);
    QCOMPARE(ui<QTextEdit>("DBRichEdit1")->isReadOnly(), !editing);
    QCOMPARE(ui<QTextEdit>("DBRichEdit2")->isReadOnly(), !editing);
    // Starting an insert or edit puts the focus in the first-name box.
    if (editing)
        QCOMPARE(QApplication::focusWidget(), ui<QLineEdit>("DBEdit1"));

    // Each state has one way back to View: BACK, or CANCEL while editing.
    click(s->findChild<QPushButton*>(back));
    QCOMPARE(s->state(), State::View);
    QCOMPARE(visibleTabs(), QStringList{"Personal Details"});
    QVERIFY(groupsVisible());
    // Going to a state and back asks nothing and reports nothing.
    QVERIFY(m_services->messages.shown.isEmpty());
}

void TestPersonnelSection::recordButtonsFollowTheTable_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("INSERT then SAVE enables") << true;
    QTest::newRow("INSERT then CANCEL leaves disabled") << false;
}

void TestPersonnelSection::recordButtonsFollowTheTable()
{
    QFETCH(bool, save);
    start();
    // On an empty table these five buttons are disabled, while ADD and BACK stay usable.
    const QList<QPushButton*> five{ui<QPushButton>("btnPersonalDelete"), ui<QPushButton>("btnPersonalEdit"), ui<QPushButton>("btnPersonalSearch"), ui<QPushButton>("viewhealth"),
                                   ui<QPushButton>("viewcomment")};
    for (QPushButton* b : five)
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    QVERIFY(ui<QPushButton>("btnPersonalAdd")->isEnabled());
    QVERIFY(ui<QPushButton>("btnPersonalBack")->isEnabled());

    click(ui<QPushButton>("btnPersonalAdd"));
    // The first name, surname and post code are the three boxes the save check requires, so this
    // insert can be saved.
    type(ui<QLineEdit>("DBEdit1"), QStringLiteral("Ann"));
    type(ui<QLineEdit>("DBEdit2"), QStringLiteral("Lee"));
    type(ui<QLineEdit>("DBEdit7"), QStringLiteral("AB1 2CD"));
    if (save) {
        // The Yes answers the "save the New Record?" question that SAVE asks.
        answer(MsgButton::Yes);
        click(ui<QPushButton>("btnSaveNew"));
    } else {
        click(ui<QPushButton>("btnPersonalCancel"));
    }
    QCOMPARE(s->state(), State::View);
    // SAVE writes one record; CANCEL discards the insert and leaves the table empty.
    QCOMPARE(table()->recordCount(), save ? 1 : 0);
    for (QPushButton* b : five)
        QCOMPARE(b->isEnabled(), save);

    // Entering again never enables them; it only disables them on an empty table.
    QVERIFY(s->enter());
    for (QPushButton* b : five)
        QCOMPARE(b->isEnabled(), save);
    // BACK does not change the record; it asks the main window for the home page once through
    // `homeRequested`.
    QSignalSpy home(s, &Section::homeRequested);
    click(ui<QPushButton>("btnPersonalBack"));
    QCOMPARE(home.count(), 1);
}

void TestPersonnelSection::emptyTableRefusals_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("message");
    // The expected texts are matched exactly, codes in brackets included.
    QTest::newRow("EDIT") << "edit" << "Unable to EDIT as there are no records. [RWL:L00872]";
    QTest::newRow("DELETE") << "delete" << "Unable to EDIT as there are no records. [RWL:L00831]";
    QTest::newRow("SEARCH") << "search" << "Unable to search = no records in database. [RWL:L00750]";
}

void TestPersonnelSection::emptyTableRefusals()
{
    QFETCH(QString, handler);
    QFETCH(QString, message);
    start();
    // The buttons are disabled on an empty table; the handlers still refuse on their own.
    if (handler == QLatin1String("edit"))
        s->onEditClicked();
    else if (handler == QLatin1String("delete"))
        s->onDeleteClicked();
    else
        s->onSearchClicked();
    // Each handler shows one error message and stays in View, with the table still browsing and
    // the search dialog never opened.
    QCOMPARE(messages(), QStringList{message});
    QCOMPARE(m_services->messages.shown.first().type, MsgType::Error);
    QCOMPARE(s->state(), State::View);
    QCOMPARE(table()->state(), Dataset::State::Browse);
    QVERIFY(!m_search->isVisible());
}

void TestPersonnelSection::insertDefaultsAndSave()
{
    addPeople({{"Zed", "Young"}});
    start();
    // The flag is set beforehand so the check below shows that ADD clears it, where EDIT sets it.
    m_editingFlag->set(true);
    click(ui<QPushButton>("btnPersonalAdd"));
    QVERIFY(!m_editingFlag->isSet());
    QCOMPARE(table()->state(), Dataset::State::Insert);
    // A new record starts with a date of birth of 1980-01-01, a join date of today and an NI box
    // in its empty form, and the date boxes show day/month/year.
    QCOMPARE(ui<DateBox>("dobedit")->date(), QDate(1980, 1, 1));
    QCOMPARE(ui<DateBox>("joinedit")->date(), QDate::currentDate());
    QCOMPARE(ui<DateBox>("dobedit")->displayFormat(), QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(ui<NationalInsuranceEdit>("NImask")->storedText(), kEmptyNI);
    QVERIFY(ui<QLineEdit>("DBEdit1")->text().isEmpty());

    // Lower-case typing is corrected on leaving each box: the stored row below reads "Ann|Lee|AB1
    // 2CD".
    type(ui<QLineEdit>("DBEdit1"), QStringLiteral("ann"));
    type(ui<QLineEdit>("DBEdit2"), QStringLiteral("lee"));
    type(ui<QLineEdit>("DBEdit7"), QStringLiteral("ab1 2cd"));
    // The join date is read from the box, not from a second `currentDate` call, so the check holds
    // even if the date changes during the test.
    const QDate joined = ui<DateBox>("joinedit")->date();
    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnSaveNew"));
    // The only message is the save question, so the check passed and the write succeeded.
    QCOMPARE(messages(), QStringList{"Do you want to save the New Record?"});
    QCOMPARE(m_services->messages.shown.first().type, MsgType::Confirmation);
    QCOMPARE(s->state(), State::View);
    QCOMPARE(table()->recordCount(), 2);
    QCOMPARE(stored("SELECT count(*) FROM personaldetails").toInt(), 2);
    // SQL `||` joins the four columns so one comparison checks them all; the NI number is stored
    // in its empty form, not as NULL or "".
    QCOMPARE(stored("SELECT Firstname || '|' || Surname || '|' || Postcode || '|' || NatInsuranceNo "
                    "FROM personaldetails WHERE Surname = 'Lee'")
                 .toString(),
             QStringLiteral("Ann|Lee|AB1 2CD|") + kEmptyNI);
    table()->locate(QStringLiteral("Surname"), QStringLiteral("Lee"));
    QCOMPARE(table()->field(QStringLiteral("DOB")).asDate(), QDate(1980, 1, 1));
    QCOMPARE(table()->field(QStringLiteral("Joindate")).asDate(), joined);
    // The key is given when the row is written, so a positive value shows the record reached the
    // engine.
    QVERIFY(table()->field(QStringLiteral("PersonalUnique")).asInteger() > 0);
}

void TestPersonnelSection::editLoadsStoredValues()
{
    addPeople({{"Ann", "Lee"}});
    // Only the NI number and the join date are set, so the date of birth stays empty for the
    // checks below.
    table()->edit();
    table()->setValue(QStringLiteral("NatInsuranceNo"), QStringLiteral("QQ-12-34-56-A"));
    table()->setValue(QStringLiteral("Joindate"), QDate(2001, 2, 3));
    table()->post();
    start();
    click(ui<QPushButton>("btnPersonalEdit"));
    // EDIT sets the flag that ADD clears.
    QVERIFY(m_editingFlag->isSet());
    QCOMPARE(table()->state(), Dataset::State::Edit);
    QCOMPARE(ui<QLineEdit>("DBEdit1")->text(), QStringLiteral("Ann"));
    QCOMPARE(ui<NationalInsuranceEdit>("NImask")->storedText(), QStringLiteral("QQ-12-34-56-A"));
    QCOMPARE(ui<DateBox>("joinedit")->date(), QDate(2001, 2, 3));
    QVERIFY(ui<DateBox>("dobedit")->isNull()); // no date of birth stored: none shown
    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnSaveNew"));
    QCOMPARE(messages(), QStringList{"Do you want to save the Updated Record?"});
    QCOMPARE(stored("SELECT count(*) FROM personaldetails WHERE DOB IS NOT NULL").toInt(), 0); // and none invented
    // The join date 2001-02-03 is stored as ISO text and comes back unchanged from a save that did
    // not touch it.
    QCOMPARE(stored("SELECT Joindate FROM personaldetails").toString(), QStringLiteral("2001-02-03"));
    QCOMPARE(stored("SELECT NatInsuranceNo FROM personaldetails").toString(), QStringLiteral("QQ-12-34-56-A"));
}

// A date box shows what is stored, keeps "no date" when nothing is picked, and stores
// the date the user picks or nothing when the user empties it.
void TestPersonnelSection::datesThroughEditAndSave_data()
{
    QTest::addColumn<QDate>("before");
    // "" leaves the box alone, "pick" sets 1990-02-03 and "empty" deletes all the text in the box.
    QTest::addColumn<QString>("action"); // "", "pick", "empty"
    QTest::addColumn<QString>("saved");  // as stored, "" for none
    // Five cases: no date or a date before, then nothing done, a date picked or the box emptied.
    QTest::newRow("no date kept") << QDate() << "" << "";
    QTest::newRow("no date, one picked") << QDate() << "pick" << "1990-02-03";
    QTest::newRow("a date kept") << QDate(1975, 6, 30) << "" << "1975-06-30";
    QTest::newRow("a date changed") << QDate(1975, 6, 30) << "pick" << "1990-02-03";
    QTest::newRow("a date emptied") << QDate(1975, 6, 30) << "empty" << "";
}

void TestPersonnelSection::datesThroughEditAndSave()
{
    QFETCH(QDate, before);
    QFETCH(QString, action);
    QFETCH(QString, saved);
    addPeople({{"Ann", "Lee"}});
    table()->edit();
    table()->setValue(QStringLiteral("DOB"), before);
    table()->post();
    start();
    click(ui<QPushButton>("btnPersonalEdit"));
    auto* dob = ui<DateBox>("dobedit");
    // Before any change, the box shows the stored date, or an invalid QDate when none is stored.
    QCOMPARE(dob->dateOrNull(), before);
    if (action == u"pick") {
        dob->setDate(QDate(1990, 2, 3));
    } else if (action == u"empty") {
        dob->setFocus();
        // The date box holds a line edit; selecting all its text and pressing Delete leaves the
        // box with no date, as a user would.
        dob->findChild<QLineEdit*>()->selectAll();
        QTest::keyClick(dob, Qt::Key_Delete);
    }
    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnSaveNew"));
    QCOMPARE(s->state(), State::View);
    // `coalesce` turns a NULL date into "", to match the rows that expect no date.
    QCOMPARE(stored("SELECT coalesce(DOB, '') FROM personaldetails").toString(), saved);
}

void TestPersonnelSection::saveQuestionNoChangesNothing()
{
    start();
    click(ui<QPushButton>("btnPersonalAdd"));
    // No to the save question means nothing is checked or written: the section stays in Inserting
    // and the table in Insert.
    answer(MsgButton::No);
    click(ui<QPushButton>("btnSaveNew")); // everything empty: a check would reject three boxes
    QCOMPARE(messages(), QStringList{"Do you want to save the New Record?"});
    QCOMPARE(s->state(), State::Inserting);
    QCOMPARE(table()->state(), Dataset::State::Insert);
    // No check ran, so the first-name box is still white although it is empty.
    QCOMPARE(base(ui<QLineEdit>("DBEdit1")), QColor(Qt::white));
    QCOMPARE(stored("SELECT count(*) FROM personaldetails").toInt(), 0);
    // The default date of birth is put into the record only after a Yes; after No the field is
    // still NULL.
    QVERIFY(table()->field(QStringLiteral("DOB")).isNull());
}

void TestPersonnelSection::saveCheck_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("postcode");
    QTest::addColumn<QString>("message");
    // One flag for each of the three required boxes: true if the box should be marked yellow as
    // rejected.
    QTest::addColumn<QList<bool>>("yellow"); // first name, surname, post code
    QTest::newRow("one") << "" << "Lee" << "AB1" << "1 entry has invalid data! please correct and try again [RWL:L01396]"
                         << QList<bool>{true, false, false};
    // A box holding only spaces counts as empty.
    QTest::newRow("only spaces") << "   " << "Lee" << "AB1"
                                 << "1 entry has invalid data! please correct and try again [RWL:L01396]"
                                 << QList<bool>{true, false, false};
    // With more than one rejected box the message uses "entries have" instead of "entry has".
    QTest::newRow("two") << "" << "Lee" << ""
                         << "2 entries have invalid data! please correct and try again [RWL:L01396]"
                         << QList<bool>{true, false, true};
    QTest::newRow("three") << "" << " " << ""
                           << "3 entries have invalid data! please correct and try again [RWL:L01396]"
                           << QList<bool>{true, true, true};
}

void TestPersonnelSection::saveCheck()
{
    QFETCH(QString, first);
    QFETCH(QString, surname);
    QFETCH(QString, postcode);
    QFETCH(QString, message);
    QFETCH(QList<bool>, yellow);
    start();
    click(ui<QPushButton>("btnPersonalAdd"));
    type(ui<QLineEdit>("DBEdit1"), first);
    type(ui<QLineEdit>("DBEdit2"), surname);
    type(ui<QLineEdit>("DBEdit7"), postcode);
    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnSaveNew"));
    // The save question comes first; the Yes leads to the check, and its error is the second
    // message.
    QCOMPARE(messages(), (QStringList{"Do you want to save the New Record?", message}));
    QCOMPARE(m_services->messages.shown.last().type, MsgType::Error);
    QCOMPARE(s->state(), State::Inserting);
    const QList<QLineEdit*> boxes{ui<QLineEdit>("DBEdit1"), ui<QLineEdit>("DBEdit2"), ui<QLineEdit>("DBEdit7")};
    for (int i = 0; i < boxes.size(); ++i)
        QCOMPARE(base(boxes[i]), yellow[i] ? QColor(Qt::yellow) : QColor(Qt::white));
    // The date of birth box is not one of the checked boxes and stays white.
    QCOMPARE(base(ui<DateBox>("dobedit")), QColor(Qt::white));
    QCOMPARE(stored("SELECT count(*) FROM personaldetails").toInt(), 0);
    // The dates and the NI number are in the record even though nothing was written.
    QCOMPARE(table()->field(QStringLiteral("DOB")).asDate(), QDate(1980, 1, 1));
    QCOMPARE(table()->field(QStringLiteral("NatInsuranceNo")).asString(), kEmptyNI);
}

void TestPersonnelSection::rejectedSaveThenCorrectAndCancel()
{
    start();
    click(ui<QPushButton>("btnPersonalAdd"));
    // Only the surname is typed, so the first check rejects the first name and the post code.
    type(ui<QLineEdit>("DBEdit2"), QStringLiteral("Lee"));
    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnSaveNew"));
    QCOMPARE(base(ui<QLineEdit>("DBEdit1")), QColor(Qt::yellow));
    QCOMPARE(base(ui<QLineEdit>("DBEdit7")), QColor(Qt::yellow));

    type(ui<QLineEdit>("DBEdit1"), QStringLiteral("Ann"));
    // The list is cleared so `last()` below is the second try's error, not the first's.
    m_services->messages.clear();
    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnSaveNew"));
    QCOMPARE(messages().last(), QStringLiteral("1 entry has invalid data! please correct and try again [RWL:L01396]"));
    // Each check sets the colours again: the corrected first name turns white and the still empty
    // post code stays yellow.
    QCOMPARE(base(ui<QLineEdit>("DBEdit1")), QColor(Qt::white));
    QCOMPARE(base(ui<QLineEdit>("DBEdit7")), QColor(Qt::yellow));

    // CANCEL discards the insert and turns every box white again, the date boxes too.
    click(ui<QPushButton>("btnPersonalCancel"));
    QCOMPARE(s->state(), State::View);
    for (QWidget* w : {static_cast<QWidget*>(ui<QLineEdit>("DBEdit1")), static_cast<QWidget*>(ui<QLineEdit>("DBEdit2")),
                       static_cast<QWidget*>(ui<QLineEdit>("DBEdit7")), static_cast<QWidget*>(ui<DateBox>("dobedit")),
                       static_cast<QWidget*>(ui<DateBox>("joinedit"))})
        QCOMPARE(base(w), QColor(Qt::white));
    QCOMPARE(table()->state(), Dataset::State::Browse);
    QCOMPARE(table()->recordCount(), 0);
    QCOMPARE(stored("SELECT count(*) FROM personaldetails").toInt(), 0);
}

void TestPersonnelSection::failedWriteKeepsValuesPending_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("message");
    QTest::newRow("new record") << false << "Unable to save new record in Personnel database [RWL:L01411]";
    QTest::newRow("changed record") << true << "Unable to update record in Personnel database [RWL:L01409]";
}

void TestPersonnelSection::failedWriteKeepsValuesPending()
{
    QFETCH(bool, editing);
    QFETCH(QString, message);
    // One person exists, so EDIT has a record to change and ADD makes a second one.
    addPeople({{"Ann", "Lee"}});
    start();
    // From here the engine refuses every insert and update of employees, so the save below cannot
    // be written.
    Database::exec(m_agency->data(), refusingTrigger(QStringLiteral("refuse_ins"), QStringLiteral("INSERT"), QStringLiteral("disk full")));
    Database::exec(m_agency->data(), refusingTrigger(QStringLiteral("refuse_upd"), QStringLiteral("UPDATE"), QStringLiteral("disk full")));
    click(editing ? ui<QPushButton>("btnPersonalEdit") : ui<QPushButton>("btnPersonalAdd"));
    // The box is cleared first, so when editing Ann becomes Bea rather than having "Bea" added to
    // her name.
    ui<QLineEdit>("DBEdit1")->clear();
    type(ui<QLineEdit>("DBEdit1"), QStringLiteral("Bea"));
    // When editing, the surname and post code keep their stored values; typing "" only moves the
    // focus, so the first name's exit formatting still runs.
    type(ui<QLineEdit>("DBEdit2"), editing ? QString() : QStringLiteral("Moss"));
    type(ui<QLineEdit>("DBEdit7"), editing ? QString() : QStringLiteral("X1"));
    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnSaveNew"));
    QCOMPARE(messages().last(), message);
    // After the refused write the section goes back to View, while the table keeps the record in
    // Insert or Edit with the typed first name still pending.
    QCOMPARE(s->state(), State::View);
    QCOMPARE(table()->state(), editing ? Dataset::State::Edit : Dataset::State::Insert);
    QCOMPARE(table()->field(QStringLiteral("Firstname")).asString(), QStringLiteral("Bea"));
    // EDIT stays usable after the failure.
    QVERIFY(ui<QPushButton>("btnPersonalEdit")->isEnabled());

    // INSERT must write the pending record first; while the engine refuses, it cannot start.
    click(ui<QPushButton>("btnPersonalAdd"));
    QCOMPARE(messages().last(), QStringLiteral("Unable to insert a new record. [RWL:L00816]"));
    QCOMPARE(s->state(), State::View);
    QCOMPARE(table()->field(QStringLiteral("Firstname")).asString(), QStringLiteral("Bea"));

    // Once the engine takes writes again, the next INSERT writes the pending record first.
    Database::exec(m_agency->data(), droppingTrigger(QStringLiteral("refuse_ins")));
    Database::exec(m_agency->data(), droppingTrigger(QStringLiteral("refuse_upd")));
    // ADD writes the pending record before it starts a new one, so the Bea row is stored once and
    // a new insert begins.
    click(ui<QPushButton>("btnPersonalAdd"));
    QCOMPARE(s->state(), State::Inserting);
    QCOMPARE(stored("SELECT count(*) FROM personaldetails WHERE Firstname = 'Bea'").toInt(), 1);
    // Editing changed Ann's row into Bea's, which leaves one row; a new record adds a second row
    // next to Ann's.
    QCOMPARE(stored("SELECT count(*) FROM personaldetails").toInt(), editing ? 1 : 2);
}

void TestPersonnelSection::deleteQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    // `MsgButton::None` stands for the box being closed without a button, which must delete
    // nothing, just like No.
    QTest::newRow("Yes") << int(MsgButton::Yes) << true;
    QTest::newRow("No") << int(MsgButton::No) << false;
    QTest::newRow("box closed") << int(MsgButton::None) << false;
}

void TestPersonnelSection::deleteQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    addPeople({{"Ann", "Lee"}, {"Bob", "Moss"}, {"Cy", "Nash"}});
    table()->first();
    // The middle person is made current, so that after a deletion the following one, Nash, can be
    // seen taking its place.
    table()->next(); // Bob Moss
    start();
    // `this->` is needed because the fetched int `answer` hides the member function of the same
    // name.
    this->answer(MsgButton(answer));
    click(ui<QPushButton>("btnPersonalDelete"));
    QCOMPARE(messages(), QStringList{"Delete Bob Moss: Are you sure?"});
    QCOMPARE(table()->recordCount(), deleted ? 2 : 3);
    QCOMPARE(stored("SELECT count(*) FROM personaldetails WHERE Surname = 'Moss'").toInt(), deleted ? 0 : 1);
    // After a deletion the next employee in name order is current.
    QCOMPARE(ui<QLabel>("DBTextSurname")->text(), deleted ? QStringLiteral("Nash") : QStringLiteral("Moss"));
    // Records remain, so DELETE stays enabled.
    QVERIFY(ui<QPushButton>("btnPersonalDelete")->isEnabled());
}

void TestPersonnelSection::deleteLastAndFailure()
{
    // The padded names are stored as given because `addPeople` skips formatting; they show how the
    // question and the labels treat spaces.
    addPeople({{"  Ann ", " Lee  "}, {"Bob", "Moss"}});
    start();
    table()->first();

    // The engine refuses deletions from here until the trigger is dropped below.
    Database::exec(m_agency->data(), refusingTrigger(QStringLiteral("refuse_del"), QStringLiteral("DELETE"), QStringLiteral("locked")));
    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnPersonalDelete"));
    // The question shows the names without their padding, "Ann Lee", and the refused deletion then
    // gives the second message.
    QCOMPARE(messages(), (QStringList{"Delete Ann Lee: Are you sure?", "Unable to delete specified record. [RWL:L00856]"}));
    QCOMPARE(table()->recordCount(), 2);
    // The label shows the surname exactly as stored, spaces included.
    QCOMPARE(ui<QLabel>("DBTextSurname")->text(), QStringLiteral(" Lee  "));
    Database::exec(m_agency->data(), droppingTrigger(QStringLiteral("refuse_del")));

    // Each of the two deletions needs its own queued Yes, so one is queued before each click.
    for (int i = 0; i < 2; ++i) {
        answer(MsgButton::Yes);
        click(ui<QPushButton>("btnPersonalDelete"));
    }
    QCOMPARE(table()->recordCount(), 0);
    // Deleting the last record disables the same five buttons as an empty table at the start, and
    // leaves the labels empty.
    for (QPushButton* b : {ui<QPushButton>("btnPersonalDelete"), ui<QPushButton>("btnPersonalEdit"), ui<QPushButton>("btnPersonalSearch"), ui<QPushButton>("viewhealth"), ui<QPushButton>("viewcomment")})
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    QVERIFY(ui<QPushButton>("btnPersonalAdd")->isEnabled());
    QVERIFY(ui<QLabel>("DBTextFirstname")->text().isEmpty());
}

void TestPersonnelSection::formattingOnExit_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // Exit formatting by field: the name and address boxes capitalise each word's first letter and
    // lower the rest. A word starts after a space only, not after "-" or "'": "anne-marie o'brien"
    // becomes "Anne-marie O'brien".
    QTest::newRow("first name") << "DBEdit1" << "Firstname" << "mcDONALD" << "Mcdonald";
    QTest::newRow("surname") << "DBEdit2" << "Surname" << "anne-marie o'brien" << "Anne-marie O'brien";
    // Leading spaces are kept, and the first letter after them is capitalised.
    QTest::newRow("address 1 leading spaces") << "DBEdit3" << "Address1" << "  ann" << "  Ann";
    QTest::newRow("address 2") << "DBEdit4" << "Address2" << "HIGH street" << "High Street";
    // A word after ". " is capitalised too: "st. ives" becomes "St. Ives".
    QTest::newRow("town") << "DBEdit5" << "Address3" << "st. ives" << "St. Ives";
    QTest::newRow("county") << "DBEdit6" << "County" << "west yorkshire" << "West Yorkshire";
    // The post code is changed to upper case in full.
    QTest::newRow("post code") << "DBEdit7" << "Postcode" << "ab1 2cd" << "AB1 2CD";
    // Accented letters follow the same rule: "josé ÉLAN" becomes "José Élan".
    QTest::newRow("next of kin accents") << "DBEdit9" << "Nextofkin" << QString::fromUtf8("josé ÉLAN") << QString::fromUtf8("José Élan");
    // The e-mail and telephone boxes are stored exactly as typed.
    QTest::newRow("e-mail as typed") << "DBEdit8" << "Email" << "Ann.Lee@Example.com" << "Ann.Lee@Example.com";
    QTest::newRow("phone as typed") << "DBEdit10" << "Telephone" << "01234 abc" << "01234 abc";
}

void TestPersonnelSection::formattingOnExit()
{
    QFETCH(QString, box);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    start();
    click(ui<QPushButton>("btnPersonalAdd"));
    auto* edit = s->findChild<QLineEdit*>(box);
    QVERIFY(edit);
    edit->setFocus();
    type(edit, typed);
    // Formatting runs only when the box is left; while typing, the text stays as typed.
    QCOMPARE(edit->text(), typed); // nothing changes while typing
    // Tab moves the focus on, and leaving the box runs its formatting.
    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(!edit->hasFocus());
    QCOMPARE(edit->text(), expected);
    // The formatted text is also what the record's field holds, not only what the box shows.
    QCOMPARE(table()->field(field).asString(), expected);
}

void TestPersonnelSection::formattingOnExitWithoutTyping()
{
    // The lower-case values are stored straight to the table, so the formatting below comes only
    // from leaving the boxes, with nothing typed.
    addPeople({{"ann", "lee", "ab1 2cd"}});
    start();
    click(ui<QPushButton>("btnPersonalEdit"));
    QCOMPARE(QApplication::focusWidget(), ui<QLineEdit>("DBEdit1"));
    // Leaving the box without typing in it still formats the stored text: "ann" becomes "Ann".
    QTest::keyClick(ui<QLineEdit>("DBEdit1"), Qt::Key_Tab);
    QCOMPARE(ui<QLineEdit>("DBEdit1")->text(), QStringLiteral("Ann"));
    ui<QLineEdit>("DBEdit7")->setFocus();
    // Moving the focus back to the first-name box takes it from the post code box, which is then
    // formatted: "ab1 2cd" becomes "AB1 2CD".
    ui<QLineEdit>("DBEdit1")->setFocus(); // leaving the post code box
    QCOMPARE(ui<QLineEdit>("DBEdit7")->text(), QStringLiteral("AB1 2CD"));
    // An empty box stays empty after leaving it.
    QCOMPARE(ui<QLineEdit>("DBEdit3")->text(), QString());
    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnSaveNew"));
    // The surname was never focused yet is stored as "Lee", so the save formats it too.
    QCOMPARE(stored("SELECT Firstname || '|' || Surname || '|' || Postcode FROM personaldetails").toString(),
             QStringLiteral("Ann|Lee|AB1 2CD"));
}

void TestPersonnelSection::longNameIsCut()
{
    start();
    click(ui<QPushButton>("btnPersonalAdd"));
    // Sixty letters are typed, but only the first 25 are stored: "A" and 24 "a".
    type(ui<QLineEdit>("DBEdit1"), QString(60, QLatin1Char('a')));
    type(ui<QLineEdit>("DBEdit2"), QString::fromUtf8("d'Artagnan-Östlund"));
    type(ui<QLineEdit>("DBEdit7"), QStringLiteral("x"));
    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnSaveNew"));
    QCOMPARE(s->state(), State::View);
    QCOMPARE(stored("SELECT Firstname FROM personaldetails").toString(),
             QStringLiteral("A") + QString(24, QLatin1Char('a')));
    // The surname fits and is only formatted: "d'Artagnan-Östlund" becomes "D'artagnan-Östlund".
    QCOMPARE(stored("SELECT Surname FROM personaldetails").toString(), QString::fromUtf8("D'artagnan-Östlund"));
}

void TestPersonnelSection::sameScheduleNameIsAskedAbout_data()
{
    QTest::addColumn<bool>("editing"); // the second employee edited, else a new one
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("surname");
    // Replies to any questions after the save question; an empty list queues nothing more.
    QTest::addColumn<QList<MsgButton>>("answers"); // after Yes to the save question
    QTest::addColumn<QString>("asked");             // the question's start; empty: none
    QTest::addColumn<bool>("saved");
    // The schedule name is the first name, a space and the surname.
    const QString same = QStringLiteral("The schedule name \"Ann Lee\" is already that of Ann Lee");
    // "Christopher" (11), a space, "Alexander" (9), a space and "Montgome" (8) make 30 characters,
    // so "alexander montgomeryson" and "Alexander Montgomery" give the same name once cut.
    const QString cut = QStringLiteral("The schedule name \"Christopher Alexander Montgome\" is already that of "
                                       "Christopher Alexander Montgomery");
    // With no reply queued to the second question, the new record is expected to stay unsaved.
    QTest::newRow("new, the same name: No") << false << "ann" << "lee" << QList<MsgButton>{} << same << false;
    QTest::newRow("new, the same name: Yes") << false << "ann" << "lee" << QList<MsgButton>{MsgButton::Yes} << same << true;
    QTest::newRow("new, the same once cut") << false << "christopher" << "alexander montgomeryson"
                                            << QList<MsgButton>{} << cut << false;
    // "Anna Lee" is not "Ann Lee", so nothing is asked.
    QTest::newRow("new, another name") << false << "anna" << "lee" << QList<MsgButton>{} << QString() << true;
    // Renaming Bob Bell to Ann Lee is asked about, and is expected to stay unsaved with no reply
    // queued.
    QTest::newRow("renamed to the same") << true << "ann" << "lee" << QList<MsgButton>{} << same << false;
    // Bob Bell saved unchanged matches only his own schedule name, so nothing is asked.
    QTest::newRow("saved as it was") << true << "bob" << "bell" << QList<MsgButton>{} << QString() << true;
}

// Visits are filed under the schedule name: an employee whose schedule name would be
// another's, whole or once cut to its 30 characters, is asked about before it is written
// (No by default), since both employees' visits would show on one schedule.
void TestPersonnelSection::sameScheduleNameIsAskedAbout()
{
    QFETCH(bool, editing);
    QFETCH(QString, first);
    QFETCH(QString, surname);
    QFETCH(QList<MsgButton>, answers);
    QFETCH(QString, asked);
    QFETCH(bool, saved);
    addPeople({{"Ann", "Lee"}, {"Bob", "Bell"}, {"Christopher", "Alexander Montgomery"}});
    start();
    // Bob Bell is made current, so EDIT opens him and ADD starts from his page.
    table()->locate(QStringLiteral("Surname"), QStringLiteral("Bell"));
    click(ui<QPushButton>(editing ? "btnPersonalEdit" : "btnPersonalAdd"));
    // Both boxes are cleared and typed, so the typed names replace Bob's when editing; the pairs
    // deduce as const char* and QString.
    for (auto [box, text] : {std::pair{"DBEdit1", first}, {"DBEdit2", surname}}) {
        ui<QLineEdit>(box)->clear();
        type(ui<QLineEdit>(box), text);
    }
    // A new record also needs a post code to pass the save check.
    if (!editing)
        type(ui<QLineEdit>("DBEdit7"), QStringLiteral("x"));
    // The save question's Yes is queued first, then the row's replies to the question that may
    // follow.
    answer(MsgButton::Yes);
    for (MsgButton b : answers)
        answer(b);
    click(ui<QPushButton>("btnSaveNew"));
    const QStringList said = messages();
    // Exactly one message when nothing is asked: the save question. Two when the schedule name is
    // questioned.
    QCOMPARE(said.size(), asked.isEmpty() ? 1 : 2);
    if (!asked.isEmpty()) {
        QVERIFY2(said[1].startsWith(asked) && said[1].endsWith(QLatin1String("\n\nSave anyway?")), qPrintable(said[1]));
        QCOMPARE(m_services->messages.shown[1].defaultButton, MsgButton::No);
    }
    // Three people to begin with: a new record saved makes four, while an edit or an unsaved
    // record keeps three.
    QCOMPARE(stored("SELECT count(*) FROM personaldetails").toInt(), editing || !saved ? 3 : 4);
    // Ann Lee twice only when the user said Yes to a second one.
    QCOMPARE(stored("SELECT count(*) FROM personaldetails WHERE Firstname = 'Ann' AND Surname = 'Lee'").toInt(),
             saved && first == QLatin1String("ann") && !editing ? 2 : 1);
    // A record that was not saved keeps the section in the state it was in, with the typing still
    // on screen.
    QCOMPARE(s->state(), saved ? State::View : editing ? State::Editing : State::Inserting);
}

void TestPersonnelSection::renameCarriesTheVisits_data()
{
    QTest::addColumn<bool>("failing"); // the record cannot be written
    QTest::newRow("saved") << false;
    QTest::newRow("the record refused: nothing moves") << true;
}

// Renaming an employee moves the links of their visits to the new schedule name with the
// record, in one transaction; a link the new name already has is not doubled. The other
// sections are told.
void TestPersonnelSection::renameCarriesTheVisits()
{
    QFETCH(bool, failing);
    addPeople({{"Ann", "Lee"}});
    // The columns are schedule name then visit id: Ann Lee has visits A1 and A2, and Anne Lee
    // already has A2.
    Database::exec(m_agency->data(), QStringLiteral("INSERT INTO GroupLink VALUES ('Ann Lee', 'A1'), ('Ann Lee', 'A2'), "
                                                    "('Bob Bell', 'A2'), ('Anne Lee', 'A2')"));
    // With the trigger in place the engine refuses the employee's update, so the rename must leave
    // the links untouched too.
    if (failing)
        Database::exec(m_agency->data(), refusingTrigger(QStringLiteral("refuse"), QStringLiteral("UPDATE"), QStringLiteral("disk full")));
    start();
    // The spies count the notices the other sections receive about the rename and the changed
    // employees.
    QSignalSpy renamed(m_notices.get(), &ChangeNotices::scheduleRenamed);
    QSignalSpy changed(m_notices.get(), &ChangeNotices::employeesChanged);
    click(ui<QPushButton>("btnPersonalEdit"));
    // The typed "e" turns "Ann" into "Anne", so the schedule name changes from "Ann Lee" to "Anne
    // Lee", as the stored first name confirms below.
    type(ui<QLineEdit>("DBEdit1"), QStringLiteral("e"));
    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnSaveNew"));
    // All links are read as one sorted, ';'-joined text, so one comparison checks every row.
    const QString links = stored("SELECT group_concat(x, ';') FROM (SELECT ApptID || ' ' || SchedName AS x FROM "
                                 "GroupLink ORDER BY 1) AS links")
                              .toString();
    if (failing) {
        QCOMPARE(messages().last(), QStringLiteral("Unable to update record in Personnel database [RWL:L01409]"));
        // The refused update leaves all four links as they were and sends no notice.
        QCOMPARE(links, QStringLiteral("A1 Ann Lee;A2 Ann Lee;A2 Anne Lee;A2 Bob Bell"));
        QCOMPARE(renamed.size() + changed.size(), 0);
        return;
    }
    QCOMPARE(stored("SELECT Firstname FROM personaldetails").toString(), QStringLiteral("Anne"));
    // A1 moves to Anne Lee; Ann Lee's A2 is dropped rather than doubled because Anne Lee already
    // had A2; Bob Bell's link is untouched.
    QCOMPARE(links, QStringLiteral("A1 Anne Lee;A2 Anne Lee;A2 Bob Bell"));
    QCOMPARE(renamed.size(), 1);
    // The notice carries the old schedule name, then the new one.
    QCOMPARE(renamed.first(), (QVariantList{"Ann Lee", "Anne Lee"}));
    QCOMPARE(changed.size(), 1);
}

void TestPersonnelSection::niMaskTyping()
{
    addPeople({{"Ann", "Lee"}});
    start();
    click(ui<QPushButton>("btnPersonalEdit"));
    ui<NationalInsuranceEdit>("NImask")->setFocus();
    // `home(false)` puts the cursor at the start without selecting, so typing fills the slots from
    // the first one.
    ui<NationalInsuranceEdit>("NImask")->home(false);
    type(ui<NationalInsuranceEdit>("NImask"), QStringLiteral("ab123456c"));
    // Letters are made upper case and the dashes are filled in by the mask: "ab123456c" is stored
    // as "AB-12-34-56-C".
    QCOMPARE(ui<NationalInsuranceEdit>("NImask")->storedText(), QStringLiteral("AB-12-34-56-C"));
    // Letters cannot go where digits belong.
    ui<NationalInsuranceEdit>("NImask")->setStoredText(QString());
    ui<NationalInsuranceEdit>("NImask")->home(false);
    type(ui<NationalInsuranceEdit>("NImask"), QStringLiteral("abXY12"));
    // "ab" fills the letter slots, "X" and "Y" are refused where digits belong, and "12" fills the
    // next two digits, leaving the rest empty.
    QCOMPARE(ui<NationalInsuranceEdit>("NImask")->storedText(), QStringLiteral("AB-12-  -  - "));
    QTest::keyClick(ui<NationalInsuranceEdit>("NImask"), Qt::Key_Escape);
    // Escape here gives back the empty form.
    QCOMPARE(ui<NationalInsuranceEdit>("NImask")->storedText(), kEmptyNI);

    type(ui<NationalInsuranceEdit>("NImask"), QStringLiteral("zx987654y"));
    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnSaveNew"));
    // After the save, the view's NI label shows the same text that was stored.
    QCOMPARE(stored("SELECT NatInsuranceNo FROM personaldetails").toString(), QStringLiteral("ZX-98-76-54-Y"));
    QCOMPARE(s->findChild<QLabel*>(QStringLiteral("DBTextNatInsuranceNo"))->text(), QStringLiteral("ZX-98-76-54-Y"));
}

void TestPersonnelSection::niMaskRefusesPartFill()
{
    addPeople({{"Ann", "Lee"}});
    table()->edit();
    table()->setValue(QStringLiteral("NatInsuranceNo"), QStringLiteral("QQ-12-34-56-A"));
    table()->post();
    start();
    click(ui<QPushButton>("btnPersonalEdit"));
    ui<NationalInsuranceEdit>("NImask")->setFocus();
    // `end(false)` puts the cursor after the last slot, so Backspace removes the final letter and
    // leaves the number part filled.
    ui<NationalInsuranceEdit>("NImask")->end(false);
    QTest::keyClick(ui<NationalInsuranceEdit>("NImask"), Qt::Key_Backspace);
    QTest::keyClick(ui<NationalInsuranceEdit>("NImask"), Qt::Key_Tab);
    // A part-filled number cannot be left: Tab gives this message once.
    QCOMPARE(messages(), QStringList{"Invalid input value.  Use escape key to abandon changes"});
    // The focus is given back to the box, perhaps after the event loop has run, so the check waits
    // for it.
    QTRY_VERIFY(ui<NationalInsuranceEdit>("NImask")->hasFocus());

    // Clicking SAVE is one more try to leave: one refusal, and no question is asked.
    click(ui<QPushButton>("btnSaveNew"));
    QCOMPARE(messages().size(), 2);
    // The refused SAVE asks no save question and stays in Editing.
    QCOMPARE(s->state(), State::Editing);
    QTRY_VERIFY(ui<NationalInsuranceEdit>("NImask")->hasFocus());

    // Escape brings back the number as it was on entering the box.
    QTest::keyClick(ui<NationalInsuranceEdit>("NImask"), Qt::Key_Escape);
    // Escape restores the number the record held when the box was entered.
    QCOMPARE(ui<NationalInsuranceEdit>("NImask")->storedText(), QStringLiteral("QQ-12-34-56-A"));
    QTest::keyClick(ui<NationalInsuranceEdit>("NImask"), Qt::Key_Tab);
    QVERIFY(!ui<NationalInsuranceEdit>("NImask")->hasFocus());
    // The restored number is whole, so Tab leaves the box with no new message.
    QCOMPARE(messages().size(), 2);

    // An entirely emptied box may be left: it stores the empty form.
    ui<NationalInsuranceEdit>("NImask")->setFocus();
    ui<NationalInsuranceEdit>("NImask")->selectAll();
    // With all the text selected, Backspace empties every slot.
    QTest::keyClick(ui<NationalInsuranceEdit>("NImask"), Qt::Key_Backspace);
    QTest::keyClick(ui<NationalInsuranceEdit>("NImask"), Qt::Key_Tab);
    // An empty box is not a partial one: leaving it gives no message.
    QCOMPARE(messages().size(), 2);
    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnSaveNew"));
    // The emptied box saves the empty form, not NULL.
    QCOMPARE(stored("SELECT NatInsuranceNo FROM personaldetails").toString(), kEmptyNI);
}

void TestPersonnelSection::niMaskHasNoClipboard()
{
    start();
    click(ui<QPushButton>("btnPersonalAdd"));
    QApplication::clipboard()->setText(QStringLiteral("ZZ999999Z"));
    ui<NationalInsuranceEdit>("NImask")->setFocus();
    ui<NationalInsuranceEdit>("NImask")->home(false);
    // Both paste keys are tried, Ctrl+V and Shift+Insert, and neither puts the clipboard text in
    // the box.
    QTest::keyClick(ui<NationalInsuranceEdit>("NImask"), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(ui<NationalInsuranceEdit>("NImask"), Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(ui<NationalInsuranceEdit>("NImask")->storedText(), kEmptyNI);
    type(ui<NationalInsuranceEdit>("NImask"), QStringLiteral("ab123456c"));
    // Undo does not take back the typed number.
    QTest::keyClick(ui<NationalInsuranceEdit>("NImask"), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ui<NationalInsuranceEdit>("NImask")->storedText(), QStringLiteral("AB-12-34-56-C"));
    ui<NationalInsuranceEdit>("NImask")->selectAll();
    // Cut with all selected leaves the number in place.
    QTest::keyClick(ui<NationalInsuranceEdit>("NImask"), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(ui<NationalInsuranceEdit>("NImask")->storedText(), QStringLiteral("AB-12-34-56-C"));
    // No context menu is offered, so the clipboard cannot be reached by mouse either.
    QCOMPARE(ui<NationalInsuranceEdit>("NImask")->contextMenuPolicy(), Qt::NoContextMenu);
}

void TestPersonnelSection::photo_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    // A bitmap and a PNG saved under a .bmp name are both taken; text, a cut-off bitmap and a
    // cancelled dialog leave the stored picture as it was.
    QTest::newRow("bitmap") << "bmp" << true;
    QTest::newRow("PNG named .bmp") << "png" << true;
    QTest::newRow("not a picture") << "text" << false;
    QTest::newRow("truncated bitmap") << "truncated" << false;
    QTest::newRow("dialog cancelled") << "cancel" << false;
}

void TestPersonnelSection::photo()
{
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    addPeople({{"Ann", "Lee"}});
    // The record starts with a photo, so "unchanged" is visible.
    QImage old(4, 4, QImage::Format_RGB32);
    old.fill(Qt::blue);
    table()->edit();
    table()->setValue(QStringLiteral("Image"), pictureFieldFromImage(old));
    table()->post();
    const QByteArray before = table()->field(QStringLiteral("Image")).asBlob();

    // A 30 by 20 picture of one colour, so the stored copy can be checked for size and for a
    // pixel.
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(QColor(200, 10, 10));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Written as a PNG only for the "png" row and as a BMP otherwise; the text and truncated rows
    // then change these bytes.
    img.save(&buf, kind == QLatin1String("png") ? "PNG" : "BMP");
    if (kind == QLatin1String("text"))
        bytes = "this is not a picture";
    else if (kind == QLatin1String("truncated"))
        bytes.truncate(40);
    // For "cancel" no file is queued, so the dialog gives no file back.
    if (kind != QLatin1String("cancel"))
        m_services->files.queueFile(writeFile(QStringLiteral("ann.bmp"), bytes));

    start();
    click(ui<QPushButton>("btnPersonalEdit"));
    // Double-clicking the edit page's picture opens the picture dialog; exactly one request is
    // expected, with this title, filter and folder.
    QTest::mouseDClick(ui<QLabel>("DBImage2"), Qt::LeftButton);
    QCOMPARE(m_services->files.requests.size(), 1);
    const OpenFileRequest& request = m_services->files.requests.first();
    QCOMPARE(request.title, QStringLiteral("Select a Picture"));
    QCOMPARE(request.filter, QStringLiteral("Bitmaps (*.bmp)"));
    QCOMPARE(QDir(request.directory), QDir(m_agency->working() + QStringLiteral("/photos")));

    const bool failed = kind == QLatin1String("text") || kind == QLatin1String("truncated");
    // Only a file that cannot be read as a picture reports a problem; a cancelled dialog says
    // nothing.
    QCOMPARE(messages(), failed ? QStringList{"There was a problem while opening the picture dialog [RWL:L01226]"}
                                : QStringList{});
    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnSaveNew"));
    const QByteArray field = stored(QStringLiteral("SELECT Image FROM personaldetails")).toByteArray();
    if (!accepted) {
        // A refused or cancelled choice keeps the old picture after SAVE.
        QCOMPARE(field, before);
        return;
    }
    // 8-byte header (count 1, type 0x0100, length) and then a BMP file.
    QVERIFY(field.size() > 8);
    const auto* p = reinterpret_cast<const uchar*>(field.constData());
    QCOMPARE(qFromLittleEndian<quint16>(p), quint16(1));
    QCOMPARE(qFromLittleEndian<quint16>(p + 2), quint16(0x0100));
    QCOMPARE(qFromLittleEndian<quint32>(p + 4), quint32(field.size() - 8));
    // The picture is stored as a BMP even when the chosen file was a PNG.
    QCOMPARE(field.mid(8, 2), QByteArray("BM"));
    QImage back;
    // The BMP after the 8-byte header reads back as the chosen picture: 30 by 20, with the same
    // colour at pixel (5, 5).
    QVERIFY(back.loadFromData(field.mid(8), "BMP"));
    QCOMPARE(back.size(), QSize(30, 20));
    QCOMPARE(back.pixelColor(5, 5), QColor(200, 10, 10));
    // The view's picture shows the new image at its own size.
    QVERIFY(!ui<QLabel>("DBImage1")->pixmap().isNull());
    QCOMPARE(ui<QLabel>("DBImage1")->pixmap().size(), QSize(30, 20));
}

void TestPersonnelSection::searchHidesGroupsAndMoves()
{
    // Two Smiths are added, so the first-name part of the search decides between them.
    addPeople({{"Ann", "Adams"}, {"Adam", "Smith"}, {"John", "Smith"}, {"Tom", "Taylor"}});
    table()->first();
    start();
    // The personnel choice starts unchecked, so the check after the search shows the section
    // turned it on.
    m_search->searchPersonnelCheck()->setChecked(false);
    bool groupsHidden = false;
    // The click does not return until the dialog closes; this timer runs inside the event loop
    // that keeps it open, checks the hidden groups, fills the search and presses OK.
    QTimer::singleShot(0, this, [&] {
        groupsHidden = !ui<QWidget>("pnlSearch")->isVisible() && !ui<QWidget>("pnlButtons")->isVisible() && !ui<DBNavigator>("DBNavigator1")->isVisible();
        QVERIFY(m_search->isVisible());
        // Lower-case "smith" and the first letter "j" find John Smith rather than Adam Smith.
        m_search->surnameEdit()->setText(QStringLiteral("smith"));
        m_search->firstNameEdit()->setText(QStringLiteral("j"));
        QTest::mouseClick(m_search->okButton(), Qt::LeftButton);
    });
    click(ui<QPushButton>("btnPersonalSearch"));
    QVERIFY(groupsHidden);
    QVERIFY(m_search->searchPersonnelCheck()->isChecked());
    QVERIFY(!m_search->isVisible());
    // Once the dialog closes, the groups are shown again and the found record is current.
    QVERIFY(ui<QWidget>("pnlSearch")->isVisible() && ui<QWidget>("pnlButtons")->isVisible() && ui<DBNavigator>("DBNavigator1")->isVisible());
    QCOMPARE(ui<QLabel>("DBTextFirstname")->text(), QStringLiteral("John"));
    QCOMPARE(ui<QLabel>("DBTextSurname")->text(), QStringLiteral("Smith"));
    QCOMPARE(s->state(), State::View);
}

void TestPersonnelSection::healthNotesStoredAsRichText()
{
    addPeople({{"Ann", "Lee"}});
    start();
    click(ui<QPushButton>("btnPersonalEdit"));
    // The health tab is made current so its editor can take the typing.
    ui<QTabWidget>("pcPersonal")->setCurrentWidget(ui<QWidget>("tsHealth"));
    ui<QTextEdit>("DBRichEdit1")->setFocus();
    type(ui<QTextEdit>("DBRichEdit1"), QString::fromUtf8("Asthma, café"));
    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnSaveNew"));
    const QString health = stored(QStringLiteral("SELECT Health FROM personaldetails")).toString();
    // The health notes are stored as RTF text, not as plain text or HTML.
    QVERIFY2(health.startsWith(QLatin1String("{\\rtf")), qPrintable(health));

    click(ui<QPushButton>("viewhealth"));
    QVERIFY(ui<QTextEdit>("DBRichEdit1")->isReadOnly());
    // The health view shows the stored notes read-only, accent included.
    QCOMPARE(ui<QTextEdit>("DBRichEdit1")->toPlainText(), QString::fromUtf8("Asthma, café"));
    type(ui<QTextEdit>("DBRichEdit1"), QStringLiteral("xyz"));
    // Typing in the read-only view does not put the table into editing.
    QCOMPARE(table()->state(), Dataset::State::Browse);
}

// The same record edited on two desks: the second save is refused with the fields the
// other desk changed, the typing stays, and the user's answer decides what is stored.
void TestPersonnelSection::twoDesksOneRecord_data()
{
    // When false, the other desk changes the town from Leeds to York.
    QTest::addColumn<bool>("deleted");   // else changed (the town) on the other desk
    QTest::addColumn<int>("replied"); // Yes: keep mine; No: take theirs; Cancel: go on editing
    QTest::addColumn<QString>("surname"); // stored afterwards ("" when no row)
    QTest::addColumn<QString>("town");
    QTest::addColumn<bool>("stillEditing");
    // Keeping mine writes my whole record, so its town Leeds replaces their York.
    QTest::newRow("changed, keep mine") << false << int(MsgButton::Yes) << "Mine" << "Leeds" << false;
    // Taking theirs keeps the other desk's row, so my "Mine" is dropped.
    QTest::newRow("changed, take theirs") << false << int(MsgButton::No) << "Able" << "York" << false;
    QTest::newRow("changed, go on editing") << false << int(MsgButton::Cancel) << "Able" << "York" << true;
    // Keeping mine after a deletion writes the record again as a new row.
    QTest::newRow("deleted, keep mine") << true << int(MsgButton::Yes) << "Mine" << "Leeds" << false;
    QTest::newRow("deleted, take theirs") << true << int(MsgButton::No) << "" << "" << false;
}

void TestPersonnelSection::twoDesksOneRecord()
{
    // On the file engine the two desks could not share one row.
    if (!rwtest::onServer())
        QSKIP("desks share an agency's data only on a server; the server run covers this");
    QFETCH(bool, deleted);
    QFETCH(int, replied);
    const auto reply = MsgButton(replied);
    QFETCH(QString, surname);
    QFETCH(QString, town);
    QFETCH(bool, stillEditing);
    addPeople({{"Ann", "Able"}});
    table()->edit();
    table()->setValue(QStringLiteral("Address3"), QStringLiteral("Leeds"));
    table()->post();
    // The other desk opens after Ann Able has been stored, so both desks read the same row.
    OtherDesk other(*m_agency);
    start();
    // This desk opens the record before the other desk changes it, so the save below finds the row
    // changed since it was read.
    click(ui<QPushButton>("btnPersonalEdit"));
    auto* surnameBox = ui<QLineEdit>("DBEdit2");
    surnameBox->selectAll();
    type(surnameBox, QStringLiteral("Mine"));

    // Meanwhile, on the other desk.
    if (deleted) {
        other.people()->remove();
    } else {
        other.people()->edit();
        other.people()->setValue(QStringLiteral("Address3"), QStringLiteral("York"));
        other.people()->post();
    }

    // The first Yes answers the save question; `reply` answers the question that another desk
    // changed or deleted the record.
    answer(MsgButton::Yes); // save the updated record
    answer(reply);
    click(ui<QPushButton>("btnSaveNew"));
    QCOMPARE(messages().size(), 2);
    const ShownMessage asked = m_services->messages.shown.at(1);
    QCOMPARE(asked.text, deleted ? QStringLiteral("Another desk deleted this record after you opened it. Save your "
                                                  "changes as the record again?")
                                 : QStringLiteral("Another desk changed this record after you opened it. Save your "
                                                  "changes over theirs?"));
    QCOMPARE(asked.buttons, (QList<MsgButton>{MsgButton::Yes, MsgButton::No, MsgButton::Cancel}));
    // Cancel is the default, so closing the box keeps the user editing.
    QCOMPARE(asked.defaultButton, MsgButton::Cancel);
    if (!deleted)
        QVERIFY2(asked.detail.startsWith(QStringLiteral("Changed on the other desk: Address3.\n")), qPrintable(asked.detail));

    QCOMPARE(stored("SELECT count(*) FROM personaldetails").toInt(), surname.isEmpty() ? 0 : 1);
    if (!surname.isEmpty()) {
        QCOMPARE(stored("SELECT Surname FROM personaldetails").toString(), surname);
        QCOMPARE(stored("SELECT Address3 FROM personaldetails").toString(), town);
    }
    QCOMPARE(s->state(), stillEditing ? State::Editing : State::View);
    if (stillEditing) {
        // The typing is on screen, and a later save is asked about again.
        QCOMPARE(surnameBox->text(), QStringLiteral("Mine"));
        answer(MsgButton::Yes);
        // A later save asks both questions again, so two more Yes answers give four messages in
        // all, and "Mine" is stored.
        answer(MsgButton::Yes);
        click(ui<QPushButton>("btnSaveNew"));
        QCOMPARE(messages().size(), 4);
        QCOMPARE(stored("SELECT Surname FROM personaldetails").toString(), QStringLiteral("Mine"));
        QCOMPARE(s->state(), State::View);
    } else if (reply == MsgButton::No && !deleted) {
        // Their version is what the page shows.
        QCOMPARE(ui<QLabel>("DBTextSurname")->text(), QStringLiteral("Able"));
        // After No, the page reloads and shows the other desk's surname and town.
        QCOMPARE(ui<QLabel>("DBTextAddress3")->text(), QStringLiteral("York"));
    }
    // The other desk reads the outcome on its next read.
    other.people()->rereadCurrent();
    if (!surname.isEmpty())
        QCOMPARE(other.people()->field(QStringLiteral("Surname")).asString(), stillEditing ? QStringLiteral("Mine") : surname);
}

// A page that is not being edited shows another desk's change when it next reads: on
// entering the section again and on stepping onto the record.
void TestPersonnelSection::pageShowsOtherDesksChanges()
{
    if (!rwtest::onServer())
        QSKIP("desks share an agency's data only on a server; the server run covers this");
    addPeople({{"Ann", "Able"}, {"Bob", "Baker"}});
    table()->first();
    OtherDesk other(*m_agency);
    start();
    // Ann Able is current on both desks, and the other desk then changes her mobile.
    QCOMPARE(ui<QLabel>("DBTextSurname")->text(), QStringLiteral("Able"));
    other.people()->first();
    other.people()->edit();
    other.people()->setValue(QStringLiteral("Mobile"), QStringLiteral("07700 900001"));
    other.people()->post();
    // Entering the section again rereads the current record and shows the new mobile.
    QVERIFY(s->enter());
    QCOMPARE(ui<QLabel>("DBTextMobile")->text(), QStringLiteral("07700 900001"));

    // Moving to Bob, then back once the other desk has changed Ann again, rereads her record on
    // arrival.
    table()->next();
    other.people()->first();
    other.people()->edit();
    other.people()->setValue(QStringLiteral("Mobile"), QStringLiteral("07700 900002"));
    other.people()->post();
    table()->prior();
    QCOMPARE(ui<QLabel>("DBTextMobile")->text(), QStringLiteral("07700 900002"));
}

// The connection lost while a record is being edited: the typing stays on screen, the
// user is told, and the save goes through once the program has connected again.
void TestPersonnelSection::lostConnectionKeepsTyping()
{
    if (!rwtest::onServer())
        QSKIP("a data file's connection cannot be lost; the server run covers this");
    addPeople({{"Ann", "Able"}});
    start();
    click(ui<QPushButton>("btnPersonalEdit"));
    auto* surnameBox = ui<QLineEdit>("DBEdit2");
    surnameBox->selectAll();
    type(surnameBox, QStringLiteral("Mine"));
    // Ends every server session on this agency's database, this desk's connection included, while
    // the edit is open.
    rwtest::onCluster(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1'")
                          .arg(m_agency->serverDatabase));

    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnSaveNew"));
    // The save question, then the lost-connection message, which carries the reason in its detail.
    QCOMPARE(messages().size(), 2);
    QCOMPARE(messages().at(1), QStringLiteral("The connection to the server rotawell-test was lost. Your changes are "
                                              "still on screen; Rotawell is connecting again: press SAVE to try once "
                                              "more."));
    QVERIFY(!m_services->messages.shown.at(1).detail.isEmpty()); // libpq's reason
    QCOMPARE(s->state(), State::Editing);
    // The section stays in Editing with the typed surname still in the box.
    QCOMPARE(surnameBox->text(), QStringLiteral("Mine"));

    answer(MsgButton::Yes);
    click(ui<QPushButton>("btnSaveNew"));
    // The second save asks only its save question, three messages in all, and then writes "Mine"
    // over the new connection.
    QVERIFY2(messages().size() == 3, qPrintable(messages().join(QLatin1Char('|'))));
    QCOMPARE(s->state(), State::View);
    QCOMPARE(stored("SELECT Surname FROM personaldetails").toString(), QStringLiteral("Mine"));
}

// Creates the application object that widget tests need and runs the test slots.
QTEST_MAIN(TestPersonnelSection)
#include "tst_personnelsection.moc"
