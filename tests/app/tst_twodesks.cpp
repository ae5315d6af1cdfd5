// Two desks on one agency: two copies of Rotawell, each a process of its own with its own
// working folder, on one database of the test server. The test starts this same program
// twice as a desk (see runDesk): each builds the whole program offscreen and does what
// the test writes on its standard input, one command a line, answering one JSON line.
//
// Cases: a visit booked on one desk shows on the other's day view within a second; the
// same carer booked into the same time from both desks at once is caught at save; the
// same personnel record edited on both desks gives the second to save the question, and
// the stored row is as its user chose.
//
// Another case adds itself here as a slot of TestTwoDesks and, when it needs the desks to
// do more, a command in Desk::run (the commands are the user's steps on the real
// windows, found by their object names).
#include "AppFixture.h"
#include "app/Program.h"
#include "database/ServerNotices.h"
#include "scheduling/DayView.h"
#include "scheduling/ScheduleDialogs.h"
#include "scheduling/core/ScheduleManager.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace rwtest;

namespace {

const QString kCarer = QStringLiteral("Ann Lee");

// ---- the desk: this program, started by the test as a child --------------------------

// One desk: the program started on the working folder RW_DESK_WORKING, its data on the
// test server's database RW_DESK_DATABASE, message boxes and printers scripted.
class Desk : public QObject
{
public:
    int run()
    {
        const QString working = qEnvironmentVariable("RW_DESK_WORKING");
        QDir::setCurrent(working);
        rw::Database::useServer(rw::dataFolderOf(working),
                                {QString::fromLatin1(kTestService), qEnvironmentVariable("RW_DESK_DATABASE")});
        rw::Printers::setService(&m_printers);
        rw::LabelAutomation::setService(&m_labels);
        rw::Desktop::setService(&m_desktop);
        QFile conf(QDir(working).filePath(QStringLiteral("progconf.db")));
        if (!conf.open(QIODevice::WriteOnly) ||
            conf.write(rw::progconf::encode(654321, QStringLiteral("RWL"), QStringLiteral("9.8.7"), QStringLiteral("test"))) < 0)
            return 2;
        conf.close();
        m_startup = std::make_unique<rw::Startup>([](const QString&) {});
        if (!m_startup->run())
            return 3;
        m_startup->showMainWindow();
        m_window = m_startup->mainWindow();
        if (!m_window)
            return 4;
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        connect(&input, &QSocketNotifier::activated, this, [this, &input] {
            const QByteArray line = readLine();
            if (line.isNull()) {
                input.setEnabled(false);
                QCoreApplication::exit(0);
                return;
            }
            answer(command(QString::fromUtf8(line).trimmed()));
        });
        answer({{QStringLiteral("ready"), true}});
        const int rc = QCoreApplication::exec();
        m_startup.reset();
        return rc;
    }

private:
    static QByteArray readLine()
    {
        QByteArray line;
        char c = 0;
        while (::read(STDIN_FILENO, &c, 1) == 1) {
            if (c == '\n')
                return line;
            line.append(c);
        }
        return line.isEmpty() ? QByteArray() : line;
    }
    static void answer(const QJsonObject& reply)
    {
        const QByteArray out = QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        std::fflush(stdout);
    }

    rw::SchedulingSection* section() const { return schedule(m_window); }

    QJsonObject command(const QString& line)
    {
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        m_services.messages.clear();
        if (verb == QLatin1String("show"))
            return show(rest);
        if (verb == QLatin1String("dayview"))
            return {{QStringLiteral("visits"), QJsonArray::fromStringList(dayView())}};
        if (verb == QLatin1String("book"))
            return book(rest.section(QLatin1Char(' '), 0, 0).toInt(), rest.section(QLatin1Char(' '), 1));
        if (verb == QLatin1String("type"))
            return type(rest.section(QLatin1Char(' '), 0, 0).toInt(), rest.section(QLatin1Char(' '), 1));
        if (verb == QLatin1String("people"))
            return people();
        if (verb == QLatin1String("rename"))
            return rename(rest);
        if (verb == QLatin1String("save"))
            return save(rest);
        if (verb == QLatin1String("quit")) {
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            return {{QStringLiteral("bye"), true}};
        }
        return {{QStringLiteral("error"), QStringLiteral("unknown command: ") + line}};
    }

    // The carer's schedule, today, in the day view.
    QJsonObject show(const QString& carer)
    {
        QTest::mouseClick(ui<QPushButton>(m_window, "btnSchedule"), Qt::LeftButton);
        auto* resources = ui<QComboBox>(section(), "ResourceCombo");
        const int at = resources->findText(carer);
        if (at < 0)
            return {{QStringLiteral("error"), QStringLiteral("no schedule ") + carer}};
        resources->setCurrentIndex(at);
        emit resources->activated(at);
        return {{QStringLiteral("shown"), section()->dayView()->colSchedName(0)}};
    }

    // The texts of the visits the day view's first column shows, in order of start.
    QStringList dayView() const
    {
        QStringList texts;
        if (const auto* s = section()->dayView()->colSchedule(0))
            for (const rw::sched::Appointment* a : s->appts())
                texts << a->startTime().toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') + a->description();
        return texts;
    }

    // A comment visit on the cell of the row (each half an hour) through the editor, as
    // the user makes it: a clash question is answered No (its default).
    QJsonObject book(int row, const QString& text)
    {
        rw::AppointmentEditor* e = m_startup->parts().appointmentEditor;
        bool kept = false;
        QTimer::singleShot(0, e, [e, text, &kept] {
            e->commentEdit()->setText(text);
            e->okButton()->click();
            kept = e->isVisible();
            if (kept)
                e->reject();
        });
        section()->dayView()->setSelection(0, row, 0, row);
        section()->onNewAppointmentClicked();
        return {{QStringLiteral("kept"), kept}, {QStringLiteral("messages"), QJsonArray::fromStringList(m_services.messages.texts())}};
    }

    // A visit typed straight into the cell of the row in the day view, ended with Enter; a
    // clash question is answered No. The answer comes once the desk has settled.
    QJsonObject type(int row, const QString& text)
    {
        rw::sched::DayView* d = section()->dayView();
        d->setSelection(0, row, 0, row);
        d->setSelAppt(nullptr);
        d->setFocus();
        // The first key opens the text in place, the rest goes into it.
        QTest::keyClicks(d, text.left(1));
        auto* editor = d->findChild<QLineEdit*>(QStringLiteral("ApptTextEditor"));
        if (!editor)
            return {{QStringLiteral("error"), QStringLiteral("no text editor in the day view")}};
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(300);
        return {{QStringLiteral("messages"), QJsonArray::fromStringList(m_services.messages.texts())}};
    }

    // The Personnel section, on the record it opens on; answers the surname shown.
    QJsonObject people()
    {
        if (!m_window->leaveSection())
            return {{QStringLiteral("error"), QStringLiteral("the section was not left")}};
        ui<QPushButton>(m_window, "btnPersonnel")->click();
        return {{QStringLiteral("surname"), ui<QLabel>(m_window, "DBTextSurname")->text().trimmed()}};
    }

    // EDIT, and the surname box's text typed over.
    QJsonObject rename(const QString& surname)
    {
        ui<QPushButton>(m_window, "btnPersonalEdit")->click();
        auto* box = ui<QLineEdit>(m_window, "DBEdit2");
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, surname);
        return {{QStringLiteral("typed"), box->text()}};
    }

    // SAVE, its question answered Yes and any further question with the answer named
    // (yes, no or cancel); answers the messages shown, the surname the page shows and
    // whether it still edits.
    QJsonObject save(const QString& then)
    {
        m_services.messages.queueAnswer(rw::MsgButton::Yes);
        if (then == QLatin1String("yes"))
            m_services.messages.queueAnswer(rw::MsgButton::Yes);
        else if (then == QLatin1String("no"))
            m_services.messages.queueAnswer(rw::MsgButton::No);
        else if (then == QLatin1String("cancel"))
            m_services.messages.queueAnswer(rw::MsgButton::Cancel);
        ui<QPushButton>(m_window, "btnSaveNew")->click();
        return {{QStringLiteral("messages"), QJsonArray::fromStringList(m_services.messages.texts())},
                {QStringLiteral("surname"), ui<QLabel>(m_window, "DBTextSurname")->text().trimmed()},
                {QStringLiteral("editing"), ui<QLineEdit>(m_window, "DBEdit2")->isVisible()}};
    }

    ScriptedServices m_services;
    ScriptedPrinterService m_printers{{QStringLiteral("Office Laser")}};
    ScriptedLabelAutomationService m_labels;
    ScriptedDesktopService m_desktop;
    std::unique_ptr<rw::Startup> m_startup;
    rw::MainWindow* m_window = nullptr;
};

// ---- the test's side ----------------------------------------------------------------

// A desk as the test drives it.
class DeskProcess
{
public:
    DeskProcess(const QString& name, const QString& database) : m_name(name)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RW_DESK_WORKING"), m_working.path());
        env.insert(QStringLiteral("RW_DESK_DATABASE"), database);
        // Each desk is another user's desk: its own home and runtime folder, and so its
        // own single-copy lock.
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--desk")});
    }
    ~DeskProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    void send(const QString& line) { m_process.write(line.toUtf8() + '\n'); }
    // The desk's next answer; an empty object when none came in time.
    QJsonObject reply(int ms = 60000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine()) {
            if (waited.elapsed() > ms || m_process.state() == QProcess::NotRunning)
                return {};
            m_process.waitForReadyRead(100);
        }
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }
    QJsonObject ask(const QString& line)
    {
        send(line);
        return reply();
    }
    QStringList visits()
    {
        QStringList out;
        for (const QJsonValue& v : ask(QStringLiteral("dayview")).value(QStringLiteral("visits")).toArray())
            out << v.toString();
        return out;
    }
    QString name() const { return m_name; }

private:
    QString m_name;
    QTemporaryDir m_working, m_home, m_runtime;
    QProcess m_process;
};

} // namespace

class TestTwoDesks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void bookedVisitShowsOnOtherDesk();
    void clashFromTwoDesksIsCaught_data();
    void clashFromTwoDesksIsCaught();
    void sameRecordEditedOnBothDesks_data();
    void sameRecordEditedOnBothDesks();

private:
    // The agency both desks open: made with its tables and one carer by the test.
    std::unique_ptr<TempAgency> m_agency;
    std::unique_ptr<DeskProcess> m_a, m_b;
    void startDesks();
    int count(const QString& sql);
};

void TestTwoDesks::initTestCase()
{
    if (!onServer())
        QSKIP("two desks share an agency only on a server");
    RW_SKIP_WITHOUT_SERVER();
}

void TestTwoDesks::init()
{
    m_agency = std::make_unique<TempAgency>();
    m_agency->createDatabase();
    rw::Database::exec(m_agency->data(), QStringLiteral("INSERT INTO personaldetails (Firstname, Surname, Postcode) "
                                                        "VALUES ('Ann', 'Lee', 'AB1 2CD'), ('Bob', 'Bell', 'AB1 2CD')"));
    startDesks();
}

void TestTwoDesks::cleanup()
{
    m_a.reset();
    m_b.reset();
    m_agency.reset();
}

void TestTwoDesks::startDesks()
{
    m_a = std::make_unique<DeskProcess>(QStringLiteral("A"), m_agency->serverDatabase);
    m_b = std::make_unique<DeskProcess>(QStringLiteral("B"), m_agency->serverDatabase);
    for (DeskProcess* d : {m_a.get(), m_b.get()}) {
        QVERIFY2(d->reply().value(QStringLiteral("ready")).toBool(), qPrintable(d->name() + " did not start"));
        QCOMPARE(d->ask(QStringLiteral("show ") + kCarer).value(QStringLiteral("shown")).toString(), kCarer);
    }
}

int TestTwoDesks::count(const QString& sql)
{
    QSqlQuery q(rw::Database::connection(m_agency->data()));
    return exec(q, sql) && q.next() ? q.value(0).toInt() : -1;
}

// What one desk saves is on the other's day view within a second, without any step there:
// the other desk heard of it and read the carer's schedule again.
void TestTwoDesks::bookedVisitShowsOnOtherDesk()
{
    QCOMPARE(m_b->visits(), QStringList());
    const QJsonObject booked = m_a->ask(QStringLiteral("book 20 Tea with Ann"));
    QCOMPARE(booked.value(QStringLiteral("kept")).toBool(), false);
    QCOMPARE(booked.value(QStringLiteral("messages")).toArray().size(), 0);
    QElapsedTimer since;
    since.start();
    QStringList seen;
    while ((seen = m_b->visits()).isEmpty() && since.elapsed() < 1000)
        QTest::qWait(20);
    QCOMPARE(seen, QStringList{"10:00 Tea with Ann"});

    // A change shows too, and the desk that made it does not read its own notice as news.
    QCOMPARE(m_b->ask(QStringLiteral("book 22 Lunch")).value(QStringLiteral("kept")).toBool(), false);
    since.restart();
    while ((seen = m_a->visits()).size() < 2 && since.elapsed() < 1000)
        QTest::qWait(20);
    QCOMPARE(seen, (QStringList{"10:00 Tea with Ann", "11:00 Lunch"}));
    QCOMPARE(m_b->visits(), (QStringList{"10:00 Tea with Ann", "11:00 Lunch"}));
}

// Both desks book the carer into the same half hour at the same moment: neither saw the
// other's visit when it asked, so both go on to save. The test holds the carer's save lock
// until both saves wait for it, then lets go: one saves, the other finds the new visit
// inside its transaction, writes nothing and asks the clash question again; answered No,
// its editor stays open.
void TestTwoDesks::clashFromTwoDesksIsCaught_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("in the appointment editor") << "book";
    QTest::newRow("typed into the day view") << "type";
}

void TestTwoDesks::clashFromTwoDesksIsCaught()
{
    QFETCH(QString, how);
    QSqlDatabase holder = m_agency->otherConnection(QStringLiteral("twodesks:holder"));
    QVERIFY(holder.open());
    QVERIFY(holder.transaction());
    {
        QSqlQuery lock(holder);
        QVERIFY(lock.prepare(rw::transactionLockSql()));
        lock.addBindValue(rw::sched::scheduleLockKey(kCarer));
        QVERIFY2(lock.exec(), qPrintable(lock.lastError().text()));
    }
    m_a->send(how + QStringLiteral(" 20 Visit from A"));
    m_b->send(how + QStringLiteral(" 20 Visit from B"));
    QElapsedTimer since;
    since.start();
    int waiting = 0;
    while ((waiting = count("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted")) < 2 &&
           since.elapsed() < 30000)
        QTest::qWait(20);
    QCOMPARE(waiting, 2);
    QVERIFY(holder.commit());
    holder.close();

    const QJsonObject a = m_a->reply(), b = m_b->reply();
    QVERIFY2(!a.isEmpty() && !b.isEmpty(), qPrintable(QStringLiteral("a desk did not answer: A %1, B %2")
                                                          .arg(QString::fromUtf8(QJsonDocument(a).toJson()),
                                                               QString::fromUtf8(QJsonDocument(b).toJson()))));
    const bool aAsked = !a.value(QStringLiteral("messages")).toArray().isEmpty();
    const bool bAsked = !b.value(QStringLiteral("messages")).toArray().isEmpty();
    QVERIFY2(aAsked != bAsked, "exactly one desk saves without a question");
    const QJsonObject& saved = aAsked ? b : a;
    const QJsonObject& refused = aAsked ? a : b;
    // The editor stays open on the refused desk, as the user left it.
    if (how == QLatin1String("book")) {
        QCOMPARE(saved.value(QStringLiteral("kept")).toBool(), false);
        QCOMPARE(refused.value(QStringLiteral("kept")).toBool(), true);
    }
    QCOMPARE(saved.value(QStringLiteral("messages")).toArray().size(), 0);
    const QJsonArray asked = refused.value(QStringLiteral("messages")).toArray();
    QCOMPARE(asked.size(), 1);
    const QString winner = aAsked ? QStringLiteral("Visit from B") : QStringLiteral("Visit from A");
    QCOMPARE(asked.at(0).toString(),
             QStringLiteral("Another desk has just saved a visit here, so this one was not saved yet.\n"
                            "This visit overlaps another visit on the same schedule:\n"
                            "Ann Lee: %1 10:00-10:29 %2\n\nSave it anyway?")
                 .arg(QLocale().toString(QDate::currentDate(), QStringLiteral("ddd dd/MM/yyyy")), winner));
    QCOMPARE(count("SELECT count(*) FROM GroupAppt"), 1);
    QCOMPARE(count("SELECT count(*) FROM GroupLink"), 1);
    QCOMPARE(count("SELECT count(*) FROM appointment"), how == QLatin1String("book") ? 1 : 0);
    // Answered No, both desks show what was saved: the refused visit is gone.
    DeskProcess* loser = aAsked ? m_a.get() : m_b.get();
    QElapsedTimer since2;
    since2.start();
    QStringList seen;
    while ((seen = loser->visits()) != QStringList{QStringLiteral("10:00 ") + winner} && since2.elapsed() < 1000)
        QTest::qWait(20);
    QCOMPARE(seen, QStringList{QStringLiteral("10:00 ") + winner});
}

// Both desks open the same carer's record and change the surname; A saves first. B's save
// is refused with the question, its typing on screen; the row holds what B's user chose.
void TestTwoDesks::sameRecordEditedOnBothDesks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shownOnB");
    QTest::newRow("keep mine") << "yes" << "FromB" << "FromB";
    QTest::newRow("take theirs") << "no" << "FromA" << "FromA";
}

void TestTwoDesks::sameRecordEditedOnBothDesks()
{
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QFETCH(QString, shownOnB);
    const QString opened = m_a->ask(QStringLiteral("people")).value(QStringLiteral("surname")).toString();
    QVERIFY(!opened.isEmpty());
    QCOMPARE(m_b->ask(QStringLiteral("people")).value(QStringLiteral("surname")).toString(), opened);
    QCOMPARE(m_a->ask(QStringLiteral("rename FromA")).value(QStringLiteral("typed")).toString(), QStringLiteral("FromA"));
    QCOMPARE(m_b->ask(QStringLiteral("rename FromB")).value(QStringLiteral("typed")).toString(), QStringLiteral("FromB"));

    const QJsonObject a = m_a->ask(QStringLiteral("save none"));
    QCOMPARE(a.value(QStringLiteral("messages")).toArray().size(), 1);
    QCOMPARE(a.value(QStringLiteral("surname")).toString(), QStringLiteral("FromA"));
    QCOMPARE(count("SELECT count(*) FROM personaldetails WHERE Surname = 'FromA'"), 1);

    const QJsonObject b = m_b->ask(QStringLiteral("save ") + answer);
    const QJsonArray shown = b.value(QStringLiteral("messages")).toArray();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(1).toString(), QStringLiteral("Another desk changed this record after you opened it. "
                                                    "Save your changes over theirs?"));
    QCOMPARE(b.value(QStringLiteral("editing")).toBool(), false);
    QCOMPARE(b.value(QStringLiteral("surname")).toString(), shownOnB);
    QCOMPARE(count("SELECT count(*) FROM personaldetails WHERE Surname = '" + stored + "'"), 1);
    QCOMPARE(count("SELECT count(*) FROM personaldetails WHERE Surname IN ('FromA', 'FromB')"), 1);
    QCOMPARE(count("SELECT count(*) FROM personaldetails"), 2);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--desk") == 0) {
        Desk desk;
        return desk.run();
    }
    TestTwoDesks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_twodesks.moc"
