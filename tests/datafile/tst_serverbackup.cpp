// Backups when the agency's data lives on a server: "Back Up Data…" writes pg_dump's
// custom format, "Restore Data…" checks such a file and loads it in one transaction, the
// day's backup is one of them, and a failure of any step leaves the data as it was.
#include "TestSupport.h"
#include "database/Database.h"
#include "datafile/DataFileMenu.h"
#include "datafile/core/DataBackups.h"
#include "datafile/core/ServerDump.h"
#include "support/ScriptedRegistry.h"

#include <QAction>
#include <QMenu>
#include <QSqlQuery>
#include <QTest>

using namespace rw;

namespace {

// An agency on the server with one customer, and the File menu's operations on it.
struct Agency
{
    // The folder holds the agency's data and working folders; surnames(), exec() and the backup
    // checks all read from folder.data().
    rwtest::TempAgency folder;
    rwtest::ScriptedServices services;
    // While an Agency is alive, Registry answers from this scripted registry. The constructor
    // installs it and the destructor removes it.
    rwtest::ScriptedRegistry registry;
    QMenu file;
    // This action is added to the File menu before DataFileMenu is built, and it is passed to that
    // menu together with the QMenu.
    QAction* exit = file.addAction(QStringLiteral("Exit"));
    // The menu is held by pointer so the destructor can drop it at a chosen moment, ahead of
    // clearing the registry service.
    std::unique_ptr<DataFileMenu> menu;
    Agency()
    {
        // The registry is installed first, so creating the database and building the menu both see
        // the scripted registry and not whatever was installed before.
        Registry::setService(&registry);
        folder.createDatabase();
        // This one row is the baseline: a restore of a backup taken now should bring surnames()
        // back to exactly "Marsh".
        exec(QStringLiteral("INSERT INTO customer (Surname) VALUES ('Marsh')"));
        DataFileMenu::Context context;
        context.workingFolder = folder.working();
        // The menu adds its own actions to `file`, and trigger() finds them there by object name.
        menu = std::make_unique<DataFileMenu>(context, &file, exit);
    }
    ~Agency()
    {
        // The menu goes while the scripted registry is still installed; only then is the service
        // set to null.
        menu.reset();
        Registry::setService(nullptr);
    }
    void exec(const QString& sql) const { Database::exec(folder.data(), sql); }
    QString surnames() const
    {
        QSqlQuery q(Database::connection(folder.data()));
        if (!q.exec(QStringLiteral("SELECT string_agg(surname, ',' ORDER BY surname) FROM customer")) || !q.next())
            return QStringLiteral("<none>");
        return q.value(0).toString();
    }
    void trigger(const char* name)
    {
        // Fires every action with that object name. A name that matches nothing does nothing and
        // reports nothing, so callers check its effects.
        for (QAction* a : file.actions())
            if (a->objectName() == QLatin1String(name))
                a->trigger();
    }
    // A backup through the menu into `into`; its path.
    QString backUp(const QString& into)
    {
        // The folder is queued as the answer to the file dialog that the backup action asks.
        services.files.queueFile(into);
        trigger("BackUpData1");
        // A path is returned only when exactly one backup file is found. A second backup into the
        // same folder would find two and return an empty string, which callers treat as failure.
        const QStringList written = QDir(into).entryList({QStringLiteral("rotawell-backup-*.pgdump")}, QDir::Files);
        return written.size() == 1 ? QDir(into).filePath(written.first()) : QString();
    }
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // QVERIFY fails the running test and returns from this helper only. The caller carries on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so startsWith and left() checks then fail
    // instead of crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The client programs replaced by one that answers as pg_dump does for a newer server.
struct OlderClient
{
    // The scripts live in this temporary folder, and it is deleted with the object.
    QTemporaryDir bin;
    OlderClient()
    {
        const QString tool = QDir(bin.path()).filePath(QStringLiteral("pg_dump"));
        // The script prints the server-mismatch lines to stderr and exits 1. The test expects the
        // versions in these lines to reach the user's message.
        writeFile(tool, "#!/bin/sh\n"
                        "echo 'pg_dump: error: aborting because of server version mismatch' >&2\n"
                        "echo 'pg_dump: detail: server version: 16.4 (Debian 16.4-1.pgdg120+1); pg_dump version: "
                        "15.18 (Debian 15.18-0+deb12u1)' >&2\n"
                        "exit 1\n");
        // Owner read and execute are needed for the shell to run the script as a program.
        QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString restore = QDir(bin.path()).filePath(QStringLiteral("pg_restore"));
        writeFile(restore, "#!/bin/sh\n"
                           "echo 'pg_restore: error: unsupported version (1.99) in file header' >&2\n"
                           "exit 1\n");
        QFile::setPermissions(restore, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // RW_PG_BIN points the program's client programs at this folder. It is unset on
        // destruction, so only code running while this object lives uses the scripts.
        qputenv("RW_PG_BIN", QFile::encodeName(bin.path()));
    }
    ~OlderClient() { qunsetenv("RW_PG_BIN"); }
};

} // namespace

class TestServerBackup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every test here needs the agency's data on a server, so the whole case is skipped
        // otherwise.
        if (!rwtest::onServer())
            QSKIP("backups of data on a server run with the data on a server");
        RW_SKIP_WITHOUT_SERVER();
    }

    void backUpChangeRestore()
    {
        Agency a;
        QTemporaryDir chosen;
        // When the backup fails, the messages shown are joined into the failure text, so the
        // reason appears in the test log.
        const QString backup = a.backUp(chosen.path());
        QVERIFY2(!backup.isEmpty(), qPrintable(a.services.messages.texts().join(QLatin1Char('|'))));
        QCOMPARE(a.services.messages.texts(),
                 QStringList{QStringLiteral("Rotawell's data was backed up to %1.").arg(QDir::toNativeSeparators(backup))});
        // The file starts with the custom-format archive signature.
        QVERIFY(readFile(backup).startsWith("PGDMP"));
        // Masking out the owner and user read and write bits must leave nothing, so any group,
        // other or execute permission fails the check.
        QCOMPARE(QFile::permissions(backup) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                                QFileDevice::WriteUser),
                 QFileDevice::Permissions());
        // The chosen folder holds only the backup, with no temporary or partial files beside it.
        QCOMPARE(QDir(chosen.path()).entryList(QDir::Files), QStringList{QFileInfo(backup).fileName()});

        a.exec(QStringLiteral("UPDATE customer SET Surname = 'Changed'"));
        a.exec(QStringLiteral("INSERT INTO customer (Surname) VALUES ('Added')"));
        a.services.messages.clear();
        // The file dialog gets the backup, and the confirmation question gets Yes, in that order.
        a.services.files.queueFile(backup);
        a.services.messages.queueAnswer(MsgButton::Yes);
        a.trigger("RestoreData1");
        // The restore dialog's filter offers the server backup extension first.
        QCOMPARE(a.services.files.requests.last().filter, QStringLiteral("Rotawell server backups (*.pgdump);;All files (*)"));
        const QStringList said = a.services.messages.texts();
        QCOMPARE(said.size(), 2);
        QVERIFY2(said[0].startsWith(QStringLiteral("Replace all of Rotawell's data with the backup %1?")
                                        .arg(QDir::toNativeSeparators(backup))),
                 qPrintable(said[0]));
        QVERIFY2(said[1].startsWith(QStringLiteral("Rotawell's data was restored from %1.").arg(QDir::toNativeSeparators(backup))),
                 qPrintable(said[1]));
        // The update and the insert made after the backup are both gone.
        QCOMPARE(a.surnames(), QStringLiteral("Marsh"));
        // The data it replaced is kept, and a new row gets a key of its own.
        const QStringList kept = QDir(a.folder.data()).entryList({QStringLiteral("rotawell-replaced-*.pgdump")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        // The copy of the replaced data must itself pass the same check a restore applies.
        QVERIFY(serverBackupProblems(QDir(a.folder.data()).filePath(kept.first())).isEmpty());
        a.exec(QStringLiteral("INSERT INTO customer (Surname) VALUES ('Next')"));
        QCOMPARE(a.surnames(), QStringLiteral("Marsh,Next"));
    }

    void refused_data()
    {
        // The kind chooses how the candidate file is made, and `damaged` chooses which of the two
        // refusal texts is expected.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("a data file's backup") << QStringLiteral("file") << false;
        QTest::newRow("an archive cut short in its list") << QStringLiteral("cut") << true;
        QTest::newRow("another database's backup") << QStringLiteral("foreign") << false;
    }

    // Refused before anything is asked or replaced; the reason in the details.
    void refused()
    {
        QFETCH(QString, kind);
        QFETCH(bool, damaged);
        Agency a;
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath(QStringLiteral("candidate.pgdump"));
        if (kind == QLatin1String("file")) {
            // A 16-byte SQLite header padded to 4096 bytes (16 + 4080) looks like a data file, not
            // a server archive.
            writeFile(file, QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0'));
        } else if (kind == QLatin1String("cut")) {
            const QString whole = a.backUp(dir.path());
            // The first 200 bytes of a real backup keep its header but cut the archive's list
            // short, so the file counts as damaged rather than foreign.
            writeFile(file, readFile(whole).left(200));
        } else {
            // This database has a visits table but no customer table; its dump is whole but is not
            // the agency's.
            rwtest::TempAgency other;
            Database::exec(other.data(), QStringLiteral("CREATE TABLE visits (id integer, who text)"));
            dumpServerData(other.data(), file);
        }
        // The change comes after the candidate is made, so "Now" surviving below shows nothing was
        // loaded.
        a.exec(QStringLiteral("UPDATE customer SET Surname = 'Now'"));
        a.services.messages.clear();
        a.services.files.queueFile(file);
        a.trigger("RestoreData1");
        // Only the error is shown: no confirmation is asked, so no answer is queued.
        QCOMPARE(a.services.messages.shown.size(), 1);
        const ShownMessage& m = a.services.messages.shown.first();
        QCOMPARE(m.type, MsgType::Error);
        const QString shown = QDir::toNativeSeparators(file);
        QCOMPARE(m.text, damaged ? QStringLiteral("The backup %1 is damaged and cannot be used, so it was not restored. "
                                                  "Rotawell's data is as it was.")
                                       .arg(shown)
                                 : QStringLiteral("%1 is not a whole backup of Rotawell's data on a server, so it was "
                                                  "not restored. Rotawell's data is as it was.")
                                       .arg(shown));
        QVERIFY(!m.detail.isEmpty());
        if (kind == QLatin1String("foreign"))
            QVERIFY2(m.detail.contains(QStringLiteral("it has no table customer")), qPrintable(m.detail));
        QCOMPARE(a.surnames(), QStringLiteral("Now"));
        // No pgdump file in the data folder means no copy of replaced data was made, because
        // nothing was replaced.
        QVERIFY(QDir(a.folder.data()).entryList({QStringLiteral("*.pgdump")}, QDir::Files).isEmpty());
    }

    void failedLoadChangesNothing_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("a backup cut short in its rows") << true;
        QTest::newRow("a table the agency's own view stands on") << false;
    }

    // A backup that passes the check but fails part way through the load: the load is
    // one transaction, so the data is as it was, and nothing is kept of it.
    void failedLoadChangesNothing()
    {
        QFETCH(bool, cut);
        Agency a;
        // The 5000 extra rows make the row data most of the archive, so a cut at three fifths
        // lands among the rows and not in the list the check reads.
        a.exec(QStringLiteral("INSERT INTO customer (Surname, Address1) SELECT 'S' || g, md5(g::text) FROM "
                              "generate_series(1, 5000) g"));
        QTemporaryDir dir;
        QString backup = a.backUp(dir.path());
        QVERIFY(!backup.isEmpty());
        if (cut) {
            const QByteArray whole = readFile(backup);
            backup = QDir(dir.path()).filePath(QStringLiteral("cut.pgdump"));
            // Keeps the first three fifths by integer arithmetic: a 100000-byte backup becomes a
            // 60000-byte file.
            writeFile(backup, whole.left(whole.size() * 3 / 5));
        } else {
            // Something of the agency's own that stands on a table the load replaces.
            a.exec(QStringLiteral("CREATE VIEW customer_names AS SELECT surname FROM customer"));
        }
        // This removes the 5000 added rows and renames Marsh, so surnames() reads "Now" before the
        // restore, and it must read the same after the failed load.
        a.exec(QStringLiteral("DELETE FROM customer WHERE Surname <> 'Marsh'"));
        a.exec(QStringLiteral("UPDATE customer SET Surname = 'Now'"));
        a.services.messages.clear();
        a.services.files.queueFile(backup);
        a.services.messages.queueAnswer(MsgButton::Yes);
        a.trigger("RestoreData1");
        // Two messages: the confirmation answered Yes, then the error.
        QCOMPARE(a.services.messages.shown.size(), 2);
        const ShownMessage& m = a.services.messages.shown.last();
        QCOMPARE(m.type, MsgType::Error);
        QVERIFY2(m.text.startsWith(QStringLiteral("The data could not be restored: ")), qPrintable(m.text));
        // The detail opens with the reassurance and carries pg_restore's own output.
        QVERIFY2(m.detail.startsWith(QStringLiteral("Rotawell's data is as it was.")) && m.detail.contains(QStringLiteral("pg_restore")),
                 qPrintable(m.detail));
        QCOMPARE(a.surnames(), QStringLiteral("Now"));
        // A failed load leaves no copy of replaced data behind.
        QVERIFY(QDir(a.folder.data()).entryList({QStringLiteral("*.pgdump")}, QDir::Files).isEmpty());
    }

    void dailyBackupIsADump()
    {
        Agency a;
        QTemporaryDir dir;
        const QString backups = QDir(dir.path()).filePath(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(backups));
        // The fixed time of 9:00 makes the file name's stamp predictable: 090000.
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 0));
        // A backup of the data file of the same day is of the other kind: it does not stand
        // in for the server's.
        writeFile(QDir(backups).filePath(QStringLiteral("rotawell-daily-2026-03-10-080000.sqlite.zst")), "x");
        // The data-file backup of the same day does not count, so a server dump is still written.
        const QString written = dailyBackup(a.folder.data(), backups, now);
        QCOMPARE(QFileInfo(written).fileName(), QStringLiteral("rotawell-daily-2026-03-10-090000.pgdump"));
        QVERIFY(serverBackupProblems(written).isEmpty());
        // An hour later on the same day a dump already exists, so nothing is written and the
        // result is empty.
        QCOMPARE(dailyBackup(a.folder.data(), backups, now.addSecs(3600)), QString());

        // Thinned by kind: each keeps its own days, weeks and months.
        for (int day = 1; day <= 60; ++day) {
            const QString stamp = now.addDays(-day).toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
            writeFile(QDir(backups).filePath(QStringLiteral("rotawell-daily-%1.pgdump").arg(stamp)), "x");
            if (day % 2 == 0)
                writeFile(QDir(backups).filePath(QStringLiteral("rotawell-daily-%1.sqlite.zst").arg(stamp)), "x");
        }
        // Thinning is measured from today's date, and each kind of backup is kept by its own
        // count.
        thinDailyBackups(backups, now.date());
        const QStringList dumps = QDir(backups).entryList({QStringLiteral("*.pgdump")}, QDir::Files);
        const QStringList files = QDir(backups).entryList({QStringLiteral("*.sqlite.zst")}, QDir::Files);
        // Today's dump, written above, survives thinning.
        QVERIFY2(dumps.contains(QFileInfo(written).fileName()), qPrintable(dumps.join(QLatin1Char(' '))));
        // The last seven days are all kept of each kind (the file's every other day).
        for (int day = 1; day < kKeptDays; ++day)
            QVERIFY(dumps.contains(QStringLiteral("rotawell-daily-%1.pgdump")
                                       .arg(now.addDays(-day).toString(QStringLiteral("yyyy-MM-dd-HHmmss")))));
        // The even-day file from two days back lies within the kept days, so it must survive, even
        // though the dump of that day is a separate file.
        QVERIFY(files.contains(QStringLiteral("rotawell-daily-2026-03-08-090000.sqlite.zst")));
        // Neither kind may keep more than the days, weeks and months allowances together.
        QVERIFY(dumps.size() <= kKeptDays + kKeptWeeks + kKeptMonths);
        QVERIFY(files.size() >= 5 && files.size() <= kKeptDays + kKeptWeeks + kKeptMonths);
    }

    void olderClientNamesBothVersions()
    {
        Agency a;
        QTemporaryDir dir;
        const QString newer = a.backUp(dir.path());
        QVERIFY(!newer.isEmpty());
        a.services.messages.clear();
        OlderClient older;

        // A backup a newer pg_restore would read is not called damaged.
        a.services.files.queueFile(newer);
        a.trigger("RestoreData1");
        QCOMPARE(a.services.messages.shown.size(), 1);
        QVERIFY2(a.services.messages.shown.first().text.startsWith(
                     QStringLiteral("%1 is not a whole backup").arg(QDir::toNativeSeparators(newer))),
                 qPrintable(a.services.messages.shown.first().text));
        // The restore script's unsupported-version error is reported as a backup from a newer
        // pg_dump, not as damage.
        QVERIFY(a.services.messages.shown.first().detail.contains(QStringLiteral("newer pg_dump")));
        QCOMPARE(a.surnames(), QStringLiteral("Marsh"));
        a.services.messages.clear();
        // The backup is removed so the folder is empty for the final check that a failed backup
        // writes nothing.
        QFile::remove(newer);

        a.services.files.queueFile(dir.path());
        a.trigger("BackUpData1");
        QCOMPARE(a.services.messages.shown.size(), 1);
        const ShownMessage& m = a.services.messages.shown.first();
        QCOMPARE(m.text, QStringLiteral("The backup could not be written: the server runs PostgreSQL 16.4, and this "
                                        "computer's pg_dump is of version 15.18, which cannot read a newer server. "
                                        "Install the PostgreSQL client programs of version 16 or newer (Debian's "
                                        "postgresql-client-16)."));
        QVERIFY(m.detail.contains(QStringLiteral("server version mismatch")));
        // A failed dump leaves no file, partial or empty, in the chosen folder.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
};

QTEST_MAIN(TestServerBackup)
#include "tst_serverbackup.moc"
