// Copies of the data file taken while the program works, the day's automatic copies,
// and putting a copy back in place of the data file.
#include "DamagedFiles.h"
#include "TestSupport.h"
#include "datafile/core/CompressedFile.h"
#include "datafile/core/DataBackups.h"
#include "database/Database.h"
#include "database/DbError.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace rw;

// Each test makes its own agency or temporary folder, so no file or connection carries over from
// one test to the next; the slots ending in _data supply the rows for the slot of the same name.
class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    // Only what is committed is copied: a save in progress is neither in the copy nor
    // disturbed by it.
    void copiesWhatIsCommittedWhileAWriteIsPending()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        Database::exec(a.data(), QStringLiteral("INSERT INTO customer (Surname) VALUES ('Saved')"));
        const QString target = QDir(a.working()).filePath(QStringLiteral("copy.rwdb"));
        {
            // The transaction stays open across the backup, so the 'Pending' row is written but
            // not committed while backupDatabase copies the file. The copy must show only 'Saved',
            // and the count of 2 afterwards shows the commit still goes through.
            Transaction pending(a.data());
            Database::exec(a.data(), QStringLiteral("INSERT INTO customer (Surname) VALUES ('Pending')"));
            backupDatabase(a.data(), target);
            pending.commit();
        }
        // Masking the group and other read bits and comparing with zero checks that only the owner
        // can read the copy.
        QCOMPARE(int(QFile::permissions(target) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), 0);
        {
            // A connection of its own name opens the copy, so the data connection is never pointed
            // at it; the inner block ends the QSqlDatabase and QSqlQuery objects before
            // removeDatabase runs.
            QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
            copy.setDatabaseName(target);
            QVERIFY(copy.open());
            QSqlQuery q(copy);
            QVERIFY(q.exec(QStringLiteral("SELECT group_concat(Surname) FROM customer")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("Saved"));
            // SQLite's integrity_check returns the single row "ok" for a sound file, so this also
            // proves the copy is whole and not torn by the pending write.
            QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("copy"));
        QSqlQuery q(Database::connection(a.data()));
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM customer")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2);
    }

    void refusals_data()
    {
        // Each target is joined to the working folder; existing says whether a file is put there
        // before the backup is tried.
        QTest::addColumn<QString>("target"); // below the working folder
        QTest::addColumn<bool>("existing");
        QTest::newRow("a file already there is never replaced") << "copy.rwdb" << true;
        QTest::newRow("a folder that is not there") << "missing/copy.rwdb" << false;
    }
    void refusals()
    {
        QFETCH(QString, target);
        QFETCH(bool, existing);
        rwtest::TempAgency a;
        a.createDatabase();
        const QString path = QDir(a.working()).filePath(target);
        // The known bytes "keep me" let the test see afterwards whether the refused backup touched
        // the file.
        if (existing) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        // Both rows must throw DbError; the checks below then show that an existing file keeps its
        // bytes and that no file appears in a missing folder.
        QVERIFY_THROWS_EXCEPTION(DbError, backupDatabase(a.data(), path));
        if (existing) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("keep me"));
        } else {
            QVERIFY(!QFile::exists(path));
        }
    }

    // One automatic backup a day, compressed; the user's own and leftovers of another
    // kind are left alone, and what a stopped backup left is cleared.
    void dailyBackupsOncePerDay()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        Database::exec(a.data(), QStringLiteral("INSERT INTO customer (Surname) VALUES ('Kept')"));
        const QDir folder(QDir(a.working()).filePath(QStringLiteral("backups")));
        QVERIFY(QDir().mkpath(folder.path()));
        // The leftovers are a user's own backup, an older plain daily one, a daily copy stopped
        // part way (".copying") and an unrelated file. Only the ".copying" one is expected to be
        // gone afterwards.
        for (const char* name : {"rotawell-backup-2023-12-01-090000.sqlite", "rotawell-daily-2024-01-31-090000.sqlite",
                                 "rotawell-daily-2024-01-30-090000.sqlite.zst.copying", "notes.txt"}) {
            QFile f(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The fixed time makes the name: 2024-02-01 at 10:00:05 gives
        // "rotawell-daily-2024-02-01-100005.sqlite.zst".
        const QDateTime morning(QDate(2024, 2, 1), QTime(10, 0, 5));
        const QString written = dailyBackup(a.data(), folder.path(), morning);
        QCOMPARE(QFileInfo(written).fileName(), QStringLiteral("rotawell-daily-2024-02-01-100005.sqlite.zst"));
        QVERIFY(isCompressedFile(written));
        // The list is sorted by name, and the ".copying" leftover is absent from it while the
        // other three stay.
        QCOMPARE(folder.entryList(QDir::Files, QDir::Name),
                 (QStringList{"notes.txt", "rotawell-backup-2023-12-01-090000.sqlite",
                              "rotawell-daily-2024-01-31-090000.sqlite", "rotawell-daily-2024-02-01-100005.sqlite.zst"}));
        QCOMPARE(int(QFile::permissions(written) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), 0);

        // Later the same day: nothing more.
        QCOMPARE(dailyBackup(a.data(), folder.path(), morning.addSecs(8 * 3600)), QString());

        // A fresh working folder: the folder is made, for its owner only.
        const QString fresh = QDir(a.working()).filePath(QStringLiteral("new/backups"));
        // The same morning again, but in another folder that does not exist yet: a backup is still
        // written, and the path returned is not empty.
        QVERIFY(!dailyBackup(a.data(), fresh, morning).isEmpty());
        // The new folder must give others neither read nor execute permission.
        QCOMPARE(int(QFile::permissions(fresh) & (QFileDevice::ReadOther | QFileDevice::ExeOther)), 0);
    }

    // A backup a day over many days, thinned each day: every day of the last week, one
    // a week for the four weeks before, one a month for the twelve months before those;
    // plain backups of before are thinned the same way.
    void dailyBackupsThinned_data()
    {
        QTest::addColumn<int>("days");
        QTest::newRow("90 days") << 90;
        QTest::newRow("two years") << 730;
    }
    // One file a day is made, named for that day at 08:30, plain for the first 30 days and ".zst"
    // after that. Thinning runs after each new file, as it would day by day.
    void dailyBackupsThinned()
    {
        QFETCH(int, days);
        QTemporaryDir dir;
        const QDate first(2024, 1, 1);
        // When the loop ends, today holds the last day. For 90 days that is 2024-03-30, because
        // 2024 is a leap year.
        QDate today;
        for (int d = 0; d < days; ++d) {
            today = first.addDays(d);
            QFile f(dir.filePath(QStringLiteral("rotawell-daily-%1-083000.sqlite%2")
                                     .arg(today.toString(QStringLiteral("yyyy-MM-dd")), d < 30 ? QString() : QStringLiteral(".zst"))));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            thinDailyBackups(dir.path(), today);
        }
        QList<int> ages; // of those kept, the newest first
        for (const QString& path : backupsNewestFirst(dir.path()))
            ages << int(QDate::fromString(QFileInfo(path).fileName().mid(15, 10), Qt::ISODate).daysTo(today));
        // The seven newest backups must be exactly today and the six days before it.
        QCOMPARE(ages.mid(0, 7), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
        // Each of the four weeks before holds exactly one.
        for (int week = 0; week < 4; ++week)
            QCOMPARE(std::count_if(ages.cbegin(), ages.cend(), [&](int age) { return age >= 7 + 7 * week && age < 14 + 7 * week; }), 1);
        // Before those, one in each calendar month, the twelve newest months at most, and
        // no month of the span without one.
        QList<QDate> monthly;
        // Ages from 35 on lie before the last week and the four weekly spans, so these are the
        // monthly ones, turned back into dates.
        for (int age : std::as_const(ages))
            if (age >= 35)
                monthly << today.addDays(-age);
        // This counts the calendar months, inclusive, from January 2024 to the month 35 days
        // before today. For 90 days: 2024-03-30 minus 35 is 2024-02-24, which gives 0*12 + 2 - 1 +
        // 1 = 2 months.
        const int months = (today.addDays(-35).year() - first.year()) * 12 + today.addDays(-35).month() - first.month() + 1;
        // (The newest month may have none yet: the weekly ones are a week apart.)
        QVERIFY2(monthly.size() <= std::min(months, kKeptMonths) && monthly.size() >= std::min(months - 1, kKeptMonths),
                 qPrintable(QString::number(monthly.size())));
        // The dates run newest first, so one month after each older date must be the month of the
        // date before it in the list. Comparing only the month still works across a year's end,
        // since December plus one month is January.
        for (int i = 1; i < monthly.size(); ++i)
            QCOMPARE(monthly[i].addMonths(1).month(), monthly[i - 1].month());
        // However many days pass, the number kept never exceeds the sum of the three limits.
        QVERIFY(ages.size() <= kKeptDays + kKeptWeeks + kKeptMonths);
    }

    // A compressed backup takes less room than the file and restores as a plain one does.
    void compressedBackupRestores()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        {
            Transaction t(a.data());
            // Five hundred rows of repeated text go in as one transaction, making a file large
            // enough to show compression.
            for (int i = 0; i < 500; ++i)
                Database::exec(a.data(), QStringLiteral("INSERT INTO customer (Surname, Address1) VALUES ('S%1', '%1 High Street')").arg(i));
            t.commit();
        }
        // backUpData returns the path it wrote in the given folder, with a name built from the
        // time passed in.
        const QString backup = backUpData(a.data(), a.working(), QDateTime(QDate(2025, 3, 14), QTime(9, 30, 12)));
        QVERIFY(backup.endsWith(QStringLiteral(".sqlite.zst")));
        QVERIFY(isCompressedFile(backup));
        QVERIFY(!isCompressedFile(Database::filePath(a.data())));
        // The backup must be under a third of the data file's size; its size is printed if it is
        // not.
        QVERIFY2(QFileInfo(backup).size() * 3 < QFileInfo(Database::filePath(a.data())).size(),
                 qPrintable(QString::number(QFileInfo(backup).size())));
        // No temporary ".copying" or ".part" file may remain once the backup is done.
        QCOMPARE(QDir(a.working()).entryList({QStringLiteral("*.copying*"), QStringLiteral("*.part")}, QDir::Files), QStringList{});
        // All customers are deleted, so the 500 rows seen afterwards can only have come from the
        // backup.
        Database::exec(a.data(), QStringLiteral("DELETE FROM customer"));
        {
            // Constructing DataRestore checks the file and fills problems(); install() is called
            // only when that list is empty.
            DataRestore restore(a.data(), backup);
            QVERIFY2(restore.problems().isEmpty(), qPrintable(restore.problems().join(QLatin1Char('\n'))));
            restore.install();
        }
        QSqlQuery q(Database::connection(a.data()));
        QVERIFY(q.exec(QStringLiteral("SELECT count(*), max(Surname) FROM customer")) && q.next());
        QCOMPARE(q.value(0).toInt(), 500);
        // max() compares surnames as text, so "S99" beats "S499" at its second character and is
        // the greatest of S0 to S499.
        QCOMPARE(q.value(1).toString(), QStringLiteral("S99"));
    }

    // Two backups within the same second each get a name of their own.
    void backupsNamedWithTheirTime()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        const QDateTime at(QDate(2025, 3, 14), QTime(9, 30, 12));
        const QString first = backUpData(a.data(), a.working(), at);
        // Same time, same folder: the second name gets "-2", and the first file keeps its own
        // name.
        const QString second = backUpData(a.data(), a.working(), at);
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("rotawell-backup-2025-03-14-093012.sqlite.zst"));
        QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("rotawell-backup-2025-03-14-093012-2.sqlite.zst"));
    }

    void restoreKeepsTheReplacedFile()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        Database::exec(a.data(), QStringLiteral("INSERT INTO customer (Surname) VALUES ('Before')"));
        // A backup from before the invoice lines were kept.
        Database::exec(a.data(), QStringLiteral("DROP TABLE invoicelines"));
        const QString backup = QDir(a.working()).filePath(QStringLiteral("backup.sqlite"));
        backupDatabase(a.data(), backup);
        Database::createAll(a.data());
        Database::exec(a.data(), QStringLiteral("INSERT INTO customer (Surname) VALUES ('After')"));
        // The damage mark is set on purpose, so the test can check afterwards that install clears
        // it.
        QVERIFY(Database::markDamaged(a.data()));
        QString kept;
        {
            DataRestore restore(a.data(), backup);
            QVERIFY2(restore.problems().isEmpty(), qPrintable(restore.problems().join(QLatin1Char('\n'))));
            // keptPath is known before install and lies in the data file's folder, under the
            // "rotawell-replaced-" prefix.
            kept = restore.keptPath();
            QCOMPARE(QFileInfo(kept).absolutePath(), QFileInfo(Database::filePath(a.data())).absolutePath());
            QVERIFY(QFileInfo(kept).fileName().startsWith(QStringLiteral("rotawell-replaced-")));
            restore.install();
        }
        QCOMPARE(surnames(Database::connection(a.data())), QStringLiteral("Before"));
        QSqlQuery lines(Database::connection(a.data()));
        // After install, invoicelines must exist with no rows, even though the restored backup
        // lacked that table.
        QVERIFY2(lines.exec(QStringLiteral("SELECT count(*) FROM invoicelines")) && lines.next() &&
                     lines.value(0).toInt() == 0,
                 qPrintable(lines.lastError().text()));
        // finish() lets go of the query's result before the kept file is opened below.
        lines.finish();
        QVERIFY(!Database::damageMarked(a.data()));
        QVERIFY(QFile::exists(backup)); // the backup itself is left as it was
        {
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kept"));
            old.setDatabaseName(kept);
            QVERIFY(old.open());
            // The kept file holds both rows, so it is the data exactly as it stood when the
            // restore began.
            QCOMPARE(surnames(old), QStringLiteral("Before,After"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("kept"));
        // Exactly two files remain besides the log: the restored data file and the kept copy.
        QCOMPARE(rwtest::filesWithoutLog(a.data()).size(), 2); // the data file and the kept one
    }

    // The copies a restore or an import leaves in the data folder are kept to a bounded
    // number of each kind: the oldest go (with a journal beside them), the one just made
    // stays even when the clock was set back, and the other kind is left alone.
    void copiesMadeOnTheirOwnAreBounded()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        const QString backup = QDir(a.working()).filePath(QStringLiteral("backup.sqlite"));
        backupDatabase(a.data(), backup);
        const QDir data(a.data());
        auto make = [&](const QString& name) {
            QFile f(data.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        };
        // Seven replaced copies are made for the first seven days of January 2020; their names
        // sort oldest first.
        for (int day = 1; day <= 7; ++day)
            make(QStringLiteral("rotawell-replaced-2020-01-0%1-000000.sqlite").arg(day));
        // The journal's name also matches "rotawell-replaced-*", so the count and first entry
        // checked below also show it was removed with its copy.
        make(QStringLiteral("rotawell-replaced-2020-01-01-000000.sqlite-journal"));
        make(QStringLiteral("rotawell-before-import-20200101-000000.sqlite"));
        QString kept;
        {
            DataRestore restore(a.data(), backup);
            QVERIFY(restore.problems().isEmpty());
            restore.install();
            kept = QFileInfo(restore.keptPath()).fileName();
        }
        const QStringList replaced = data.entryList({QStringLiteral("rotawell-replaced-*")}, QDir::Files, QDir::Name);
        // Once the restore has added its own copy, the oldest by name are removed until
        // kKeptDataCopies remain, the earliest left being January 4; the copy just made is among
        // them.
        QCOMPARE(replaced.size(), kKeptDataCopies);
        QCOMPARE(replaced.first(), QStringLiteral("rotawell-replaced-2020-01-04-000000.sqlite"));
        QVERIFY(replaced.contains(kept));
        QVERIFY(data.exists(QStringLiteral("rotawell-before-import-20200101-000000.sqlite")));

        // A copy made with the clock set back is the newest all the same; a second one of
        // the same second ("-2") is newer than the first.
        for (const char* name : {"rotawell-before-import-20300101-000000.sqlite", "rotawell-before-import-20300101-000000-2.sqlite"})
            make(QString::fromLatin1(name));
        // This copy is dated 2010, older than all the others, as if the clock had been set back,
        // and it is passed as the one just made.
        const QString made = data.filePath(QStringLiteral("rotawell-before-import-20100101-000000.sqlite"));
        make(QFileInfo(made).fileName());
        // Only 2 are kept: the one just made, and the newest of the rest, which is
        // "20300101-000000-2" because the "-2" copy counts as newer than its base. The return
        // value lists the removed paths.
        const QStringList removed = keepNewestCopies(a.data(), QStringLiteral("rotawell-before-import-"), 2, made);
        QCOMPARE(removed, (QStringList{data.filePath(QStringLiteral("rotawell-before-import-20200101-000000.sqlite")),
                                       data.filePath(QStringLiteral("rotawell-before-import-20300101-000000.sqlite"))}));
        QCOMPARE(data.entryList({QStringLiteral("rotawell-before-import-*")}, QDir::Files, QDir::Name),
                 (QStringList{"rotawell-before-import-20100101-000000.sqlite",
                              "rotawell-before-import-20300101-000000-2.sqlite"}));
    }

    // A file that is not a whole Rotawell data file never replaces the data, and nothing
    // of it is left in the data folder.
    void restoreRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        // The expected text only has to occur within the first problem, not match it whole.
        QTest::addColumn<QString>("problem"); // a part of the first problem reported
        QTest::addColumn<bool>("damaged");
        QTest::newRow("a text file") << "text" << "not a database" << false;
        QTest::newRow("an empty file") << "empty" << "it has no table appointment" << false;
        QTest::newRow("another program's database") << "foreign" << "it has no table appointment" << false;
        QTest::newRow("a Rotawell table without a field") << "field" << "the table customer has no field Postcode" << false;
        QTest::newRow("GroupLink of other types, without its key")
            << "shape"
            << "the table GroupLink is laid out otherwise than Rotawell's: changing field SchedName from INTEGER to "
               "ALPHA TEXT(30), changing field ApptID from BLOB to ALPHA TEXT(25)"
            << false;
        QTest::newRow("an index that is not Rotawell's") << "index"
                                                         << "the indexes of the table customer are not Rotawell's: "
                                                            "dropping index byTown" << false;
        QTest::newRow("damaged pages") << "damaged" << "" << true;
        QTest::newRow("compressed, cut short") << "zst-cut" << "the file was cut short" << true;
        QTest::newRow("compressed, bytes changed") << "zst-changed" << "the compressed data is damaged" << true;
        QTest::newRow("compressed text") << "zst-text" << "what it holds is not a database" << false;
        QTest::newRow("compressed, nothing") << "zst-nothing" << "what it holds is not a database" << false;
    }
    void restoreRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QFETCH(bool, damaged);
        rwtest::TempAgency a;
        a.createDatabase();
        Database::exec(a.data(), QStringLiteral("INSERT INTO customer (Surname) VALUES ('Mine')"));
        // The candidate is named ".sqlite" whatever it holds, so the name alone never decides the
        // refusal.
        const QString file = QDir(a.working()).filePath(QStringLiteral("candidate.sqlite"));
        if (kind == QLatin1String("text")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("Surname,Address\nMarsh,1 High St\n").repeated(200));
        } else if (kind == QLatin1String("empty")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // These kinds start from a real copy of the data file and change it through a connection
        // of its own.
        if (kind == QLatin1String("foreign") || kind == QLatin1String("field") || kind == QLatin1String("damaged") ||
            kind == QLatin1String("shape") || kind == QLatin1String("index")) {
            backupDatabase(a.data(), file);
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("candidate"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            if (kind == QLatin1String("foreign")) {
                QVERIFY(q.exec(QStringLiteral("DROP TABLE appointment")));
                QVERIFY(q.exec(QStringLiteral("CREATE TABLE recipes (name TEXT)")));
            } else if (kind == QLatin1String("field")) {
                QVERIFY(q.exec(QStringLiteral("ALTER TABLE customer DROP COLUMN Postcode")));
            } else if (kind == QLatin1String("shape")) {
                QVERIFY(q.exec(QStringLiteral("DROP TABLE GroupLink")));
                QVERIFY(q.exec(QStringLiteral("CREATE TABLE GroupLink (SchedName INTEGER, ApptID BLOB)")));
            } else if (kind == QLatin1String("index")) {
                QVERIFY(q.exec(QStringLiteral("CREATE UNIQUE INDEX byTown ON customer (Address1)")));
            } else {
                // Two thousand long rows make the customer table span several pages, so its root
                // page has a child page to overwrite.
                db.transaction();
                for (int i = 0; i < 2000; ++i)
                    QVERIFY(q.exec(QStringLiteral("INSERT INTO customer (Surname, Address1) VALUES ('S%1', 'a long enough address line %1')").arg(i)));
                db.commit();
            }
            // The query, then the connection, then the handle are released before removeDatabase,
            // so nothing holds the file open when its page is overwritten.
            q = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("candidate"));
            if (kind == QLatin1String("damaged"))
                rwtest::overwritePage(file, rwtest::leftmostChild(file, rwtest::rootPage(file, QStringLiteral("customer"))));
        }
        // For the "zst-" kinds a plain file is compressed into the candidate, and its bytes may
        // then be changed.
        if (kind.startsWith(QLatin1String("zst-"))) {
            const QString plain = QDir(a.working()).filePath(QStringLiteral("plain"));
            if (kind == QLatin1String("zst-text") || kind == QLatin1String("zst-nothing")) {
                QFile f(plain);
                QVERIFY(f.open(QIODevice::WriteOnly));
                if (kind == QLatin1String("zst-text"))
                    f.write(QByteArray("Surname,Address\nMarsh,1 High St\n").repeated(2000));
            } else {
                backupDatabase(a.data(), plain);
            }
            compressFile(plain, file);
            QByteArray bytes = rwtest::fileBytes(file);
            if (kind == QLatin1String("zst-cut"))
                bytes.truncate(bytes.size() / 2);
            else if (kind == QLatin1String("zst-changed"))
                for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 8; ++i)
                    bytes[i] = char(bytes[i] ^ 0x5a);
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        // The data file's bytes are kept so the end of the test can show the refusal changed
        // nothing in it.
        const QByteArray before = rwtest::fileBytes(Database::filePath(a.data()));
        {
            DataRestore restore(a.data(), file);
            QVERIFY(!restore.problems().isEmpty());
            QVERIFY2(restore.problems().first().contains(problem), qPrintable(restore.problems().join(QLatin1Char('\n'))));
            QCOMPARE(restore.damaged(), damaged);
            // install() on a refused restore must throw LogicError rather than replace anything.
            QVERIFY_THROWS_EXCEPTION(LogicError, restore.install());
        }
        QCOMPARE(rwtest::fileBytes(Database::filePath(a.data())), before);
        // Only the data file remains in the data folder: no temporary or kept copy of the
        // candidate.
        QCOMPARE(rwtest::filesWithoutLog(a.data()), QStringList{QStringLiteral("rotawell.sqlite")});
        QCOMPARE(surnames(Database::connection(a.data())), QStringLiteral("Mine"));
    }

private:
    static QString surnames(const QSqlDatabase& db)
    {
        QSqlQuery q(db);
        // The inner SELECT orders the rows by rowid, so the joined names follow insertion order;
        // on failure, "<failed>" makes the comparison fail with a visible value.
        if (!q.exec(QStringLiteral("SELECT group_concat(Surname) FROM (SELECT Surname FROM customer ORDER BY rowid)")) || !q.next())
            return QStringLiteral("<failed>");
        return q.value(0).toString();
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application object, since none of them opens a
// window.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
