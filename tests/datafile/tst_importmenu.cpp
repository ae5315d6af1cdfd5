// File, "Import Paradox Data…" in the running program: the folder chosen, what was found
// shown and asked about, the second question over data already held, the progress
// window's Cancel, the report, and the imported visits in the Scheduling section.
#include "app/AppFixture.h"
#include "ParadoxFixtures.h"
#include "app/Program.h"
#include "datafile/ImportProgressDialog.h"
#include "scheduling/core/Appointment.h"
#include "scheduling/core/ScheduleManager.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using namespace rw;

namespace {

// Returns the shared layout for a name by reference, so the tweaks made below go to a copy only
// where one is taken explicitly.
const TableDef& def(const char* name) { return *findTableDef(QString::fromLatin1(name)); }

// A small agency: two carers, a client, today's visit shared by both carers and
// another visit of one of them; plus an invoice table of another layout.
void writeAgency(const QString& folder)
{
    // The visits are dated today because the Scheduling check later asks the manager for today's
    // schedule.
    const QDate today = QDate::currentDate();
    rwtest::writeFixture(folder, def("personaldetails"),
                         {{7, QStringLiteral("Ann"), QStringLiteral("Lee")}, {9, QStringLiteral("Bo"), QStringLiteral("Ray")}});
    rwtest::writeFixture(folder, def("customer"),
                         {{41, QString(), QStringLiteral("Zoë"), QStringLiteral("Brontë")}});
    rwtest::writeFixture(folder, def("GroupAppt"),
                         {{QStringLiteral("V1"), today, QTime(9, 0), today, QTime(10, 0), QStringLiteral("Zoë Brontë"), false, 0.0},
                          {QStringLiteral("V2"), today, QTime(14, 0), today, QTime(15, 30), QStringLiteral("Shopping £"), false, 0.0}});
    // V1 gets two links and V2 one, so the query for V1 later counts 2, and Ann appears on both
    // visits.
    rwtest::writeFixture(folder, def("GroupLink"),
                         {{QStringLiteral("Ann Lee"), QStringLiteral("V1")},
                          {QStringLiteral("Bo Ray"), QStringLiteral("V1")},
                          {QStringLiteral("Ann Lee"), QStringLiteral("V2")}});
    // The V1 row carries 41 and 7, which the test later reads back as 41 * 100 + 7 = 4107; V2 has
    // zeros there.
    rwtest::writeFixture(folder, def("appointment"),
                         {{QStringLiteral("V1"), 41, QStringLiteral("Zoë Brontë"), 7},
                          {QStringLiteral("V2"), 0, QStringLiteral("Shopping £"), 0}});
    // A copy of the invoices layout with its last field dropped has 5 fields against 6, so it is
    // named as of another layout and skipped in both the question and the report.
    TableDef other = def("invoices");
    other.fields.removeLast();
    rwtest::writeFixture(folder, other, {});
}

QAction* importAction(MainWindow* w) { return rwtest::ui<QAction>(w, "ImportParadoxData1"); }

// Gives the first column of the first row, or -1 when the query yields no row, a failed query
// included.
qint64 count(const QString& data, const QString& sql)
{
    QSqlQuery q(Database::connection(data));
    q.exec(sql);
    return q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace

// Each test queues its folder picks and message answers on the test services before triggering the
// menu action, so the dialogs return at once; what was shown is checked afterwards.
class TestImportMenu : public QObject
{
    Q_OBJECT
private slots:
    // Into an empty data file: one question, the report, the program ends; started
    // again, the carers' schedules show the imported visits.
    void importedVisitsShowInScheduling()
    {
        rwtest::RunningAgency a;
        QTemporaryDir source;
        writeAgency(source.path());
        MainWindow* w = a.start();
        QVERIFY(w);
        QCOMPARE(importAction(w)->text(), QStringLiteral("Import Paradox Data…"));

        a.services.files.queueFile(source.path());
        // One answer is enough here: the data file is empty, so the second question about data
        // already held is not asked.
        a.services.messages.queueAnswer(MsgButton::Yes);
        importAction(w)->trigger();

        QCOMPARE(a.services.files.requests.size(), 1);
        QCOMPARE(a.services.files.requests.first().title, QStringLiteral("Import Paradox Data"));
        const QList<ShownMessage>& shown = a.services.messages.shown;
        // The two messages are the confirmation and the closing report.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].type, MsgType::Confirmation);
        QCOMPARE(shown[0].defaultButton, MsgButton::No);
        QCOMPARE(shown[0].text, QStringLiteral("Import these tables from %1 into Rotawell? A backup copy of the data file is made first.")
                                    .arg(QDir::toNativeSeparators(source.path())));
        const QStringList found = shown[0].detail.split(QLatin1Char('\n'));
        QVERIFY(found.contains(QStringLiteral("GroupLink.db: 3 rows")));
        // needs.DB is listed as not found because writeAgency never writes it.
        QVERIFY(found.contains(QStringLiteral("needs.DB: not found")));
        QVERIFY(found.contains(QStringLiteral("invoices.DB: of another layout, skipped (it has 5 fields where Rotawell's has 6)")));
        QCOMPARE(shown[1].type, MsgType::Information);
        QCOMPARE(shown[1].text, QStringLiteral("The Paradox tables were imported. Rotawell closes now: start it again to work with the imported data."));
        const QStringList report = shown[1].detail.split(QLatin1Char('\n'));
        QVERIFY(report.contains(QStringLiteral("GroupAppt.db: 2 read, 2 written")));
        QVERIFY(report.contains(QStringLiteral("invoices.DB: of another layout, skipped (it has 5 fields where Rotawell's has 6)")));
        QVERIFY(report.last().startsWith(QStringLiteral("The data file as it was before the import is kept in ")));
        // The text after the last space on the report's last line is taken as the backup path,
        // which must exist on disk.
        QVERIFY(QFile::exists(report.last().mid(report.last().lastIndexOf(QLatin1Char(' ')) + 1)));
        // After a completed import the program asks to end rather than go on with the data it
        // loaded before.
        QVERIFY(Program::endRequested());

        // The identifiers, links and appointment rows as they were.
        QCOMPARE(count(a.folder.data(), QStringLiteral("SELECT count(*) FROM GroupLink WHERE ApptID = 'V1'")), 2);
        QCOMPARE(count(a.folder.data(), QStringLiteral("SELECT ClientID * 100 + EmployeeID FROM appointment WHERE ApptID = 'V1'")), 4107);

        // Resetting the startup and Program state and clearing the shown messages stands for
        // starting the program again on the same data folder.
        a.startup.reset();
        Program::reset();
        a.services.messages.clear();
        w = a.start();
        QVERIFY(w);
        auto* combo = rwtest::ui<QComboBox>(w, "ResourceCombo");
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QStringLiteral("Ann Lee"));
        // Opening the Scheduling section is what makes the manager hold the carers' schedules read
        // below.
        QTest::mouseClick(rwtest::ui<QPushButton>(w, "btnSchedule"), Qt::LeftButton);
        const sched::Schedule* ann = a.startup->parts().manager->schedule(QStringLiteral("Ann Lee"), QDate::currentDate());
        QVERIFY(ann);
        QStringList texts;
        for (const sched::Appointment* appt : ann->appts())
            texts << appt->id() + QLatin1Char(' ') + appt->description();
        // Sorted because the order of the schedule's appointments is not what is under test.
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("V1 Zoë Brontë"), QStringLiteral("V2 Shopping £")}));
        QVERIFY(!importAction(w)->isEnabled()); // not from inside a section
    }

    // Over data already held: a second question; No writes nothing and leaves no copy.
    // Yes, then Cancel in the progress window part-way: nothing written either.
    void secondQuestionAndCancel()
    {
        rwtest::RunningAgency a;
        QTemporaryDir source;
        writeAgency(source.path());
        // One customer row written before start makes the data file hold data, which brings up the
        // second question.
        a.exec(QStringLiteral("INSERT INTO customer (Surname) VALUES ('Kept')"));
        MainWindow* w = a.start();
        QVERIFY(w);
        // Counts the backup copies in the data folder by their name pattern, so the test can see
        // that none is left.
        auto backups = [&] { return QDir(a.folder.data()).entryList({QStringLiteral("*before-import*")}).size(); };

        a.services.files.queueFile(source.path());
        a.services.messages.queueAnswer(MsgButton::Yes);
        // Yes to the first question and No to the second: nothing is imported and no copy is made.
        a.services.messages.queueAnswer(MsgButton::No);
        importAction(w)->trigger();
        QCOMPARE(a.services.messages.shown.size(), 2);
        QCOMPARE(a.services.messages.shown[1].text, QStringLiteral("Rotawell already holds data. Replace all of it with the imported tables?"));
        QCOMPARE(a.services.messages.shown[1].defaultButton, MsgButton::No);
        QCOMPARE(backups(), 0);

        a.services.messages.clear();
        a.services.files.queueFile(source.path());
        a.services.messages.queueAnswer(MsgButton::Yes);
        a.services.messages.queueAnswer(MsgButton::Yes);
        // Cancel pressed once the import has reached the links, after other tables were written.
        QTimer pressCancel;
        QStringList seen;
        // A zero-interval timer fires whenever the event loop runs, as it does while the progress
        // window is open during the import; each firing records the table being shown and presses
        // Cancel once GroupLink.db is reached.
        connect(&pressCancel, &QTimer::timeout, this, [&] {
            auto* progress = w->findChild<paradox::ImportProgressDialog*>(QStringLiteral("ImportProgress"));
            if (!progress || !progress->isVisible())
                return;
            const QString table = rwtest::ui<QLabel>(progress, "LabelTable")->text();
            seen << table;
            if (table == u"GroupLink.db")
                QTest::mouseClick(rwtest::ui<QPushButton>(progress, "btnCancel"), Qt::LeftButton);
        });
        pressCancel.start(0);
        importAction(w)->trigger();
        pressCancel.stop();
        // Seeing customer.DB proves that an earlier table had been reached before the cancel, so
        // the rollback is really tested.
        QVERIFY(seen.contains(QStringLiteral("customer.DB")));
        QCOMPARE(a.services.messages.texts().last(), QStringLiteral("The import was cancelled; nothing was changed."));
        QCOMPARE(count(a.folder.data(), QStringLiteral("SELECT count(*) FROM customer WHERE Surname = 'Kept'")), 1);
        // The total of 1 together with the Kept row shows that the held data is intact and no
        // imported customer remains.
        QCOMPARE(count(a.folder.data(), QStringLiteral("SELECT count(*) FROM customer")), 1);
        QCOMPARE(count(a.folder.data(), QStringLiteral("SELECT count(*) FROM GroupAppt")), 0);
        QCOMPARE(backups(), 0);
        // A cancelled import does not ask the program to end.
        QVERIFY(!Program::endRequested());
    }

    void folderWithoutTables()
    {
        rwtest::RunningAgency a;
        QTemporaryDir empty;
        MainWindow* w = a.start();
        QVERIFY(w);
        a.services.files.queueFile(empty.path());
        importAction(w)->trigger();
        // With no table found there is no question at all, only the warning.
        QCOMPARE(a.services.messages.shown.size(), 1);
        QCOMPARE(a.services.messages.shown[0].type, MsgType::Warning);
        QCOMPARE(a.services.messages.shown[0].text,
                 QStringLiteral("No Paradox table of Rotawell's layout was found in %1.").arg(QDir::toNativeSeparators(empty.path())));
        QVERIFY(!Program::endRequested());
    }
};

// A GUI main is needed because the tests open the main window and the progress window.
QTEST_MAIN(TestImportMenu)
#include "tst_importmenu.moc"
