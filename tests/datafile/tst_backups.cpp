// The File menu's "Back Up Data…" and "Restore Data…", and the day's automatic backup,
// on the running program: what is written where, what is remembered, what the user is
// told, and that after a restore every part of the program works on the restored data.
#include "app/AppFixture.h"
#include "datafile/core/CompressedFile.h"
#include "datafile/core/DataBackups.h"
#include "DamagedFiles.h"
#include "database/DbError.h"
#include "dataui/BusyWork.h"
#include "database/DataModule.h"
#include "database/Table.h"
#include "support/ScriptedRegistry.h"
#include "scheduling/DayView.h"
#include "scheduling/core/ScheduleManager.h"

#include <QAction>
#include <QLineEdit>
#include <QTabWidget>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>

using rw::DataModule;
using rw::MainWindow;
using rwtest::RunningAgency;

namespace {

// An agency with one employee and one visit of hers today, started; the user's settings
// scripted.
struct Agency : RunningAgency
{
    rwtest::ScriptedRegistry registry;
    MainWindow* window = nullptr;
    Agency()
    {
        rw::Registry::setService(&registry);
        exec(QStringLiteral("INSERT INTO personaldetails (PersonalUnique, Firstname, Surname) VALUES (1, 'Ann', 'Lee')"));
        exec(QStringLiteral("INSERT INTO customer (BusinessUnique, Surname) VALUES (1, 'Marsh')"));
        exec(QStringLiteral("INSERT INTO GroupAppt VALUES ('V1', '%1', '09:00:00', '%1', '10:00:00', 'Jo Marsh', 0, 15)")
                 .arg(QDate::currentDate().toString(Qt::ISODate)));
        exec(QStringLiteral("INSERT INTO GroupLink VALUES ('Ann Lee', 'V1')"));
        window = start();
    }
    ~Agency() { rw::Registry::setService(nullptr); }
    void trigger(const char* action) { rwtest::ui<QAction>(window, action)->trigger(); }
    QString value(const QString& sql) const
    {
        QSqlQuery q(rw::Database::connection(folder.data()));
        return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    rw::sched::ScheduleManager* manager() const { return startup->parts().manager; }
    QString shownVisit() const
    {
        const auto* day = rwtest::schedule(window)->dayView()->colSchedule(0);
        return day && !day->appts().isEmpty() ? day->appts().first()->description() : QStringLiteral("<nothing shown>");
    }
};

QString textOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().left(16)) : QString();
}

} // namespace

class TestBackups : public QObject
{
    Q_OBJECT
private slots:
    void dailyBackupAtStartUp();
    void backUpDataToAChosenFolder();
    void aFolderThatCannotBeWritten();
    void restoreReplacesTheDataEverywhere();
    void restoreRefusals_data();
    void restoreRefusals();
    void damagedBackupRefused();
    void emptyDataFile_data();
    void emptyDataFile();
    void longFileWorkKeepsTheWindowAlive();
};

void TestBackups::dailyBackupAtStartUp()
{
    Agency a;
    QVERIFY(a.window);
    const QDir backups(QDir(a.folder.working()).filePath(QStringLiteral("backups")));
    // It is written beside the user's work, not before the window takes input.
    const auto daily = [&] { return backups.entryList({QStringLiteral("rotawell-daily-*.sqlite.zst")}, QDir::Files); };
    QTRY_COMPARE(daily().size(), 1);
    QVERIFY(rw::isCompressedFile(backups.filePath(daily().first())));
    QVERIFY(daily().first().contains(QDate::currentDate().toString(Qt::ISODate)));
    QVERIFY(a.shown().isEmpty());
}

void TestBackups::backUpDataToAChosenFolder()
{
    Agency a;
    QTemporaryDir chosen;
    a.services.files.queueFile(chosen.path());
    a.trigger("BackUpData1");
    const QStringList written = QDir(chosen.path()).entryList({QStringLiteral("rotawell-backup-*.sqlite.zst")}, QDir::Files);
    QCOMPARE(written.size(), 1);
    const QString file = QDir(chosen.path()).filePath(written.first());
    QCOMPARE(a.shown(), QStringList{QStringLiteral("Rotawell's data was backed up to %1.").arg(QDir::toNativeSeparators(file))});
    QVERIFY(rw::isCompressedFile(file));
    // The folder is remembered: the next backup and a restore start there.
    QCOMPARE(a.registry.readString(rw::RegistryRoot::CurrentUser, QStringLiteral("Software\\Rotawell"),
                                   QStringLiteral("BackupFolder"), -1),
             std::optional<QString>(chosen.path()));
    a.trigger("BackUpData1"); // cancelled
    a.trigger("RestoreData1"); // cancelled
    QCOMPARE(a.services.files.requests.size(), 3);
    QCOMPARE(a.services.files.requests[1].directory, chosen.path());
    QCOMPARE(a.services.files.requests[2].directory, chosen.path());
    QCOMPARE(a.shown().size(), 1);

    // A folder that cannot be remembered: the backup stands, and the user is told.
    a.services.messages.clear();
    a.registry.refuseWrites = true;
    QTemporaryDir other;
    a.services.files.queueFile(other.path());
    a.trigger("BackUpData1");
    QCOMPARE(QDir(other.path()).entryList({QStringLiteral("rotawell-backup-*.sqlite.zst")}, QDir::Files).size(), 1);
    QCOMPARE(a.shown().size(), 1);
    QVERIFY2(a.shown().first().endsWith(QStringLiteral(".\nRotawell could not remember this folder for the next backup.")),
             qPrintable(a.shown().first()));
}

// A folder that cannot be written: a clear message, the data as it was, nothing
// remembered.
void TestBackups::aFolderThatCannotBeWritten()
{
    Agency a;
    // A file where the folder should be: no account can write into it.
    const QString blocked = QDir(a.folder.working()).filePath(QStringLiteral("not-a-folder"));
    QFile f(blocked);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    a.services.files.queueFile(blocked);
    a.trigger("BackUpData1");
    QCOMPARE(a.services.messages.shown.size(), 1);
    const rw::ShownMessage& m = a.services.messages.shown.first();
    QCOMPARE(m.type, rw::MsgType::Error);
    QVERIFY2(m.text.startsWith(QStringLiteral("The backup could not be written: ")), qPrintable(m.text));
    QCOMPARE(m.detail, QStringLiteral("Rotawell's data is as it was."));
    QVERIFY(a.registry.writes.isEmpty());
    QCOMPARE(a.value(QStringLiteral("SELECT Description FROM GroupAppt")), QStringLiteral("Jo Marsh"));
}

// After a restore the tables, the sections and the schedule views hold the restored
// data, and what is saved afterwards goes into the restored file; the replaced data is
// kept beside it.
void TestBackups::restoreReplacesTheDataEverywhere()
{
    Agency a;
    QCOMPARE(a.shownVisit(), QStringLiteral("Jo Marsh"));
    const QString backup = rw::backUpData(a.folder.data(), a.folder.working(), QDateTime::currentDateTime());

    // Work after the backup: a visit changed through the schedules, a client added.
    QPointer<rw::sched::Appointment> visit = a.manager()->findAppt(QStringLiteral("V1"));
    QVERIFY(visit);
    visit->setDescription(QStringLiteral("Changed later"));
    a.exec(QStringLiteral("INSERT INTO customer (BusinessUnique, Surname) VALUES (2, 'Later')"));
    QCOMPARE(a.shownVisit(), QStringLiteral("Changed later"));

    // From a section with a change being made: kept when the user says No, and the
    // restore goes no further; dropped on Yes, and the section left for the home page.
    QTest::mouseClick(rwtest::ui<QPushButton>(a.window, "btnCustomers"), Qt::LeftButton);
    QTest::mouseClick(rwtest::ui<QPushButton>(a.window, "btnCustEdit"), Qt::LeftButton);
    auto* surname = rwtest::ui<QLineEdit>(a.window, "dbeCustSurname");
    surname->setFocus();
    surname->selectAll();
    QTest::keyClicks(surname, QStringLiteral("Changed"));
    auto* pages = rwtest::ui<QTabWidget>(a.window, "PageControl1");
    const QWidget* customersPage = pages->currentWidget();
    const QString changing = QStringLiteral("The changes being made in %1 have not been saved. Drop them and go on?")
                                 .arg(pages->tabText(pages->currentIndex()));
    a.services.messages.queueAnswer(rw::MsgButton::No);
    a.trigger("RestoreData1");
    QCOMPARE(a.shown(), QStringList{changing});
    QCOMPARE(a.services.messages.shown.first().defaultButton, rw::MsgButton::No);
    QVERIFY(a.services.files.requests.isEmpty());
    QCOMPARE(pages->currentWidget(), customersPage);
    QCOMPARE(a.startup->parts().data->customerTable()->state(), rw::Dataset::State::Edit);
    a.services.messages.clear();
    a.services.messages.queueAnswer(rw::MsgButton::Yes);
    a.trigger("RestoreData1"); // the file dialog is cancelled
    QCOMPARE(a.shown(), QStringList{changing});
    QCOMPARE(a.services.files.requests.size(), 1);
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(a.startup->parts().data->customerTable()->state(), rw::Dataset::State::Browse);
    QCOMPARE(a.value(QStringLiteral("SELECT count(*) FROM customer WHERE Surname = 'Changed'")), QStringLiteral("0"));
    a.services.messages.clear();

    // From a section with nothing being changed, nothing is asked.
    QTest::mouseClick(rwtest::ui<QPushButton>(a.window, "btnReports"), Qt::LeftButton);
    QVERIFY(pages->currentIndex() != 0);

    // Answering No replaces nothing.
    a.services.files.queueFile(backup);
    a.services.messages.queueAnswer(rw::MsgButton::No);
    a.trigger("RestoreData1");
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(a.services.messages.shown.size(), 1);
    QCOMPARE(a.services.messages.shown.first().defaultButton, rw::MsgButton::No);
    QCOMPARE(a.value(QStringLiteral("SELECT count(*) FROM customer")), QStringLiteral("2"));
    QCOMPARE(QDir(a.folder.data()).entryList({QStringLiteral("rotawell-re*")}, QDir::Files), QStringList{});

    a.services.messages.clear();
    a.services.files.queueFile(backup);
    a.services.messages.queueAnswer(rw::MsgButton::Yes);
    a.trigger("RestoreData1");
    const QStringList kept = QDir(a.folder.data()).entryList({QStringLiteral("rotawell-replaced-*.sqlite")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    const QString keptPath = QDir::toNativeSeparators(QDir(a.folder.data()).filePath(kept.first()));
    QCOMPARE(a.shown(),
             (QStringList{QStringLiteral("Replace all of Rotawell's data with the backup %1?\nThe data as it is now will "
                                         "be kept as %2, and changes not yet saved will be lost.")
                              .arg(QDir::toNativeSeparators(backup), keptPath),
                          QStringLiteral("Rotawell's data was restored from %1. The data it replaced is kept as %2.\nThe "
                                         "lists of employees show the restored employees when Rotawell is started again.")
                              .arg(QDir::toNativeSeparators(backup), keptPath)}));

    // The tables: the restored rows, and the main tables open on them.
    QCOMPARE(a.value(QStringLiteral("SELECT group_concat(Surname) FROM customer")), QStringLiteral("Marsh"));
    QCOMPARE(a.value(QStringLiteral("SELECT Description FROM GroupAppt")), QStringLiteral("Jo Marsh"));
    DataModule* data = a.startup->parts().data;
    for (rw::Table* t : {data->customerTable(), data->personnelTable(), data->needsTable(), data->settingsTable()})
        QVERIFY2(t->isActive(), qPrintable(t->objectName()));
    QCOMPARE(data->customerTable()->recordCount(), 1);
    // The schedule views: the restored visit.
    QCOMPARE(a.shownVisit(), QStringLiteral("Jo Marsh"));
    QVERIFY(visit.isNull()); // what was loaded before is let go, not shown again

    // Work after the restore lands in the restored file, not in the kept one.
    a.manager()->findAppt(QStringLiteral("V1"))->setDescription(QStringLiteral("After the restore"));
    data->customerTable()->append();
    data->customerTable()->field(QStringLiteral("Surname")).setValue(QStringLiteral("New"));
    data->customerTable()->post();
    QCOMPARE(a.value(QStringLiteral("SELECT Description FROM GroupAppt")), QStringLiteral("After the restore"));
    QCOMPARE(a.value(QStringLiteral("SELECT group_concat(Surname) FROM (SELECT Surname FROM customer ORDER BY BusinessUnique)")), QStringLiteral("Marsh,New"));
    {
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kept"));
        old.setDatabaseName(QDir(a.folder.data()).filePath(kept.first()));
        QVERIFY(old.open());
        QSqlQuery q(old);
        QVERIFY(q.exec(QStringLiteral("SELECT (SELECT group_concat(Surname) FROM (SELECT Surname FROM customer ORDER BY BusinessUnique)) || ' ' || "
                                      "(SELECT Description FROM GroupAppt)")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Marsh,Later Changed later"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("kept"));
}

void TestBackups::restoreRefusals_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not a data file") << QByteArray("Surname,Address\nMarsh,1 High St\n").repeated(100);
    QTest::newRow("an empty database") << QByteArray();
}

// Refused before anything is asked or replaced.
void TestBackups::restoreRefusals()
{
    QFETCH(QByteArray, content);
    Agency a;
    const QString file = QDir(a.folder.working()).filePath(QStringLiteral("candidate.sqlite"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    const QByteArray before = textOf(rw::Database::filePath(a.folder.data())).toLatin1();
    a.services.files.queueFile(file);
    a.trigger("RestoreData1");
    QCOMPARE(a.services.messages.shown.size(), 1);
    const rw::ShownMessage& m = a.services.messages.shown.first();
    QCOMPARE(m.type, rw::MsgType::Error);
    QCOMPARE(m.text, QStringLiteral("%1 is not a whole Rotawell data file, so it was not restored.")
                         .arg(QDir::toNativeSeparators(file)));
    QVERIFY(!m.detail.isEmpty());
    QCOMPARE(rwtest::filesWithoutLog(a.folder.data()), QStringList{QStringLiteral("rotawell.sqlite")});
    QCOMPARE(a.value(QStringLiteral("SELECT Description FROM GroupAppt")), QStringLiteral("Jo Marsh"));
    QCOMPARE(a.shownVisit(), QStringLiteral("Jo Marsh"));
    QCOMPARE(textOf(rw::Database::filePath(a.folder.data())).toLatin1(), before);
}

// A backup with a damaged page: the agency's words first, the engine's in the details.
void TestBackups::damagedBackupRefused()
{
    Agency a;
    // The day's backup, written beside the user's work, is done before the rows are added.
    const QDir backups(QDir(a.folder.working()).filePath(QStringLiteral("backups")));
    QTRY_COMPARE(backups.entryList({QStringLiteral("rotawell-daily-*.sqlite.zst")}, QDir::Files).size(), 1);
    const QString file = QDir(a.folder.working()).filePath(QStringLiteral("damaged.sqlite"));
    for (int i = 0; i < 2000; ++i)
        a.exec(QStringLiteral("INSERT INTO customer (Surname, Address1) VALUES ('S%1', 'a long enough address line %1')").arg(i));
    rw::backupDatabase(a.folder.data(), file);
    rwtest::overwritePage(file, rwtest::leftmostChild(file, rwtest::rootPage(file, QStringLiteral("customer"))));
    a.exec(QStringLiteral("DELETE FROM customer WHERE Surname <> 'Marsh'"));
    a.services.files.queueFile(file);
    a.trigger("RestoreData1");
    QVERIFY2(a.services.messages.shown.size() == 1, qPrintable(a.shown().join(QLatin1Char('|'))));
    const rw::ShownMessage& m = a.services.messages.shown.first();
    QCOMPARE(m.type, rw::MsgType::Error);
    QCOMPARE(m.text, QStringLiteral("The backup %1 is damaged and cannot be used, so it was not restored. Rotawell's "
                                    "data is as it was.")
                         .arg(QDir::toNativeSeparators(file)));
    // The engine's words: where it found the damage, or that the file is malformed.
    QVERIFY2(m.detail.contains(QStringLiteral("page")) || m.detail.contains(QStringLiteral("malformed")), qPrintable(m.detail));
    QCOMPARE(QDir(a.folder.data()).entryList(QDir::Files), QStringList{QStringLiteral("rotawell.sqlite")});
    QCOMPARE(a.value(QStringLiteral("SELECT group_concat(Surname) FROM customer")), QStringLiteral("Marsh"));
}

void TestBackups::emptyDataFile_data()
{
    QTest::addColumn<QString>("backups"); // what backups/ holds beside an older plain one
    QTest::addColumn<bool>("answer");
    QTest::newRow("the newest, compressed, put back") << "compressed" << true;
    QTest::newRow("declined") << "compressed" << false;
    QTest::newRow("a damaged newest passed over") << "damaged" << true;
    QTest::newRow("no backup") << "none" << true;
}

// A data file of no bytes: the user is told, and offered the newest whole backup before
// the check makes new tables in it; declined or without one, the file stays as it was
// for the check to make an empty agency of.
void TestBackups::emptyDataFile()
{
    QFETCH(QString, backups);
    QFETCH(bool, answer);
    RunningAgency a;
    const QDir folder(QDir(a.folder.working()).filePath(QStringLiteral("backups")));
    const QString data = rw::Database::filePath(a.folder.data());
    QString offered;
    if (backups != QLatin1String("none")) {
        QVERIFY(QDir().mkpath(folder.path()));
        a.exec(QStringLiteral("INSERT INTO customer (BusinessUnique, Surname) VALUES (1, 'Older')"));
        offered = folder.filePath(QStringLiteral("rotawell-daily-2025-01-01-080000.sqlite"));
        rw::backupDatabase(a.folder.data(), offered);
        a.exec(QStringLiteral("UPDATE customer SET Surname = 'Newest'"));
        const QString newest = rw::dailyBackup(a.folder.data(), folder.path(), QDateTime(QDate(2025, 2, 1), QTime(8, 0)));
        if (backups == QLatin1String("damaged")) {
            QFile f(newest);
            QVERIFY(f.resize(f.size() / 2));
        } else {
            offered = newest;
        }
    }
    rw::Database::close(a.folder.data());
    QVERIFY(QFile(data).resize(0));
    a.services.messages.queueAnswer(answer ? rw::MsgButton::Yes : rw::MsgButton::No);
    a.writeProgConf();
    QVERIFY(a.runStartup());

    const QString empty = QStringLiteral("Rotawell's data file %1 is empty: it holds none of the agency's data.\n")
                              .arg(QDir::toNativeSeparators(data));
    if (backups == QLatin1String("none")) {
        QCOMPARE(a.shown().value(0), empty + QStringLiteral("There is no whole backup in %1 to put in its place, "
                                                            "so Rotawell starts with no data.")
                                                 .arg(QDir::toNativeSeparators(folder.path())));
        QCOMPARE(a.services.messages.shown.first().type, rw::MsgType::Warning);
    } else {
        QCOMPARE(a.shown().value(0), empty + QStringLiteral("Put the newest backup, %1, in its place? If you answer No, "
                                                            "Rotawell starts with no data.")
                                                 .arg(QDir::toNativeSeparators(offered)));
    }
    QCOMPARE(a.checkedFolders.size(), 1); // the check runs after, on whatever is there
    if (backups == QLatin1String("none") || !answer) {
        QCOMPARE(a.shown().size(), 1);
        QCOMPARE(QDir(a.folder.data()).entryList({QStringLiteral("rotawell-replaced-*")}, QDir::Files), QStringList{});
        QCOMPARE(QFileInfo(data).size(), 0);
        return;
    }
    const QStringList kept = QDir(a.folder.data()).entryList({QStringLiteral("rotawell-replaced-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(QFileInfo(QDir(a.folder.data()).filePath(kept.first())).size(), 0);
    QCOMPARE(a.shown().size(), 2);
    QCOMPARE(a.shown().value(1), QStringLiteral("Rotawell's data was restored from %1. The empty file it replaced is kept as %2.")
                                     .arg(QDir::toNativeSeparators(offered),
                                          QDir::toNativeSeparators(QDir(a.folder.data()).filePath(kept.first()))));
    QSqlQuery q(rw::Database::connection(a.folder.data()));
    QVERIFY(q.exec(QStringLiteral("SELECT group_concat(Surname) FROM customer")) && q.next());
    QCOMPARE(q.value(0).toString(), backups == QLatin1String("damaged") ? QStringLiteral("Older") : QStringLiteral("Newest"));
}

// Copying or checking a large data file runs off the window's thread: the window goes
// on painting, says what is happening, and the caller gets the work's failure.
void TestBackups::longFileWorkKeepsTheWindowAlive()
{
    QWidget window;
    window.show();
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    bool busyShown = false;
    QTimer look;
    connect(&look, &QTimer::timeout, [&] {
        if (auto* busy = window.findChild<QWidget*>(QStringLiteral("BusyWindow")))
            busyShown = busyShown || busy->isVisible();
    });
    look.start(50);
    rw::runWhileWaiting(&window, QStringLiteral("Checking the backup…"), [] { QThread::msleep(900); });
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    QVERIFY(busyShown);
    QVERIFY(!window.findChild<QWidget*>(QStringLiteral("BusyWindow")));

    QVERIFY_THROWS_EXCEPTION(rw::DbError, rw::runWhileWaiting(&window, QStringLiteral("Backing up…"), [] {
        throw rw::DbError(QStringLiteral("disk full"));
    }));
}

QTEST_MAIN(TestBackups)
#include "tst_backups.moc"
