// Copies of the data file taken while the program works, the day's automatic copies,
// and putting a copy back in place of the data file.
#include "DamagedFiles.h"
#include "TestSupport.h"
#include "datafile/core/DataBackups.h"
#include "database/Database.h"
#include "database/DbError.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace rw;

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
            Transaction pending(a.data());
            Database::exec(a.data(), QStringLiteral("INSERT INTO customer (Surname) VALUES ('Pending')"));
            backupDatabase(a.data(), target);
            pending.commit();
        }
        QCOMPARE(int(QFile::permissions(target) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), 0);
        {
            QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
            copy.setDatabaseName(target);
            QVERIFY(copy.open());
            QSqlQuery q(copy);
            QVERIFY(q.exec(QStringLiteral("SELECT group_concat(Surname) FROM customer")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("Saved"));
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
        if (existing) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        QVERIFY_THROWS_EXCEPTION(DbError, backupDatabase(a.data(), path));
        if (existing) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("keep me"));
        } else {
            QVERIFY(!QFile::exists(path));
        }
    }

    // One automatic backup a day, the newest fourteen kept; the user's own are left alone.
    void dailyBackupsOncePerDayNewestKept()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        Database::exec(a.data(), QStringLiteral("INSERT INTO customer (Surname) VALUES ('Kept')"));
        const QDir folder(QDir(a.working()).filePath(QStringLiteral("backups")));
        QVERIFY(QDir().mkpath(folder.path()));
        auto touch = [&](const QString& name) {
            QFile f(folder.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        };
        for (int day = 1; day <= 15; ++day)
            touch(QStringLiteral("rotawell-daily-2024-01-%1-090000.sqlite").arg(day, 2, 10, QLatin1Char('0')));
        touch(QStringLiteral("rotawell-backup-2023-12-01-090000.sqlite"));

        const QDateTime morning(QDate(2024, 2, 1), QTime(10, 0, 5));
        const QString written = dailyBackup(a.data(), folder.path(), morning);
        QCOMPARE(QFileInfo(written).fileName(), QStringLiteral("rotawell-daily-2024-02-01-100005.sqlite"));
        QStringList daily = folder.entryList({QStringLiteral("rotawell-daily-*")}, QDir::Files, QDir::Name);
        QCOMPARE(daily.size(), 14);
        QCOMPARE(daily.first(), QStringLiteral("rotawell-daily-2024-01-03-090000.sqlite"));
        QCOMPARE(daily.last(), QFileInfo(written).fileName());
        QVERIFY(folder.exists(QStringLiteral("rotawell-backup-2023-12-01-090000.sqlite")));
        QVERIFY(dataFileProblems(written).isEmpty());

        // Later the same day: nothing more.
        QCOMPARE(dailyBackup(a.data(), folder.path(), morning.addSecs(8 * 3600)), QString());
        QCOMPARE(folder.entryList({QStringLiteral("rotawell-daily-*")}, QDir::Files).size(), 14);

        // A fresh working folder: the folder is made, for its owner only.
        const QString fresh = QDir(a.working()).filePath(QStringLiteral("new/backups"));
        QVERIFY(!dailyBackup(a.data(), fresh, morning).isEmpty());
        QCOMPARE(int(QFile::permissions(fresh) & (QFileDevice::ReadOther | QFileDevice::ExeOther)), 0);
    }

    // Two backups within the same second each get a name of their own.
    void backupsNamedWithTheirTime()
    {
        rwtest::TempAgency a;
        a.createDatabase();
        const QDateTime at(QDate(2025, 3, 14), QTime(9, 30, 12));
        const QString first = backUpData(a.data(), a.working(), at);
        const QString second = backUpData(a.data(), a.working(), at);
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("rotawell-backup-2025-03-14-093012.sqlite"));
        QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("rotawell-backup-2025-03-14-093012-2.sqlite"));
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
        QVERIFY(Database::markDamaged(a.data()));
        QString kept;
        {
            DataRestore restore(a.data(), backup);
            QVERIFY2(restore.problems().isEmpty(), qPrintable(restore.problems().join(QLatin1Char('\n'))));
            kept = restore.keptPath();
            QCOMPARE(QFileInfo(kept).absolutePath(), QFileInfo(Database::filePath(a.data())).absolutePath());
            QVERIFY(QFileInfo(kept).fileName().startsWith(QStringLiteral("rotawell-replaced-")));
            restore.install();
        }
        QCOMPARE(surnames(Database::connection(a.data())), QStringLiteral("Before"));
        QSqlQuery lines(Database::connection(a.data()));
        QVERIFY2(lines.exec(QStringLiteral("SELECT count(*) FROM invoicelines")) && lines.next() &&
                     lines.value(0).toInt() == 0,
                 qPrintable(lines.lastError().text()));
        lines.finish();
        QVERIFY(!Database::damageMarked(a.data()));
        QVERIFY(QFile::exists(backup)); // the backup itself is left as it was
        {
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kept"));
            old.setDatabaseName(kept);
            QVERIFY(old.open());
            QCOMPARE(surnames(old), QStringLiteral("Before,After"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("kept"));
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
        for (int day = 1; day <= 7; ++day)
            make(QStringLiteral("rotawell-replaced-2020-01-0%1-000000.sqlite").arg(day));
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
        QCOMPARE(replaced.size(), kKeptDataCopies);
        QCOMPARE(replaced.first(), QStringLiteral("rotawell-replaced-2020-01-04-000000.sqlite"));
        QVERIFY(replaced.contains(kept));
        QVERIFY(data.exists(QStringLiteral("rotawell-before-import-20200101-000000.sqlite")));

        // A copy made with the clock set back is the newest all the same; a second one of
        // the same second ("-2") is newer than the first.
        for (const char* name : {"rotawell-before-import-20300101-000000.sqlite", "rotawell-before-import-20300101-000000-2.sqlite"})
            make(QString::fromLatin1(name));
        const QString made = data.filePath(QStringLiteral("rotawell-before-import-20100101-000000.sqlite"));
        make(QFileInfo(made).fileName());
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
        QTest::addColumn<QString>("problem"); // a part of the first problem reported
        QTest::newRow("a text file") << "text" << "not a database";
        QTest::newRow("an empty file") << "empty" << "it has no table appointment";
        QTest::newRow("another program's database") << "foreign" << "it has no table appointment";
        QTest::newRow("a Rotawell table without a field") << "field" << "the table customer has no field Postcode";
        QTest::newRow("damaged pages") << "damaged" << "";
    }
    void restoreRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        rwtest::TempAgency a;
        a.createDatabase();
        Database::exec(a.data(), QStringLiteral("INSERT INTO customer (Surname) VALUES ('Mine')"));
        const QString file = QDir(a.working()).filePath(QStringLiteral("candidate.sqlite"));
        if (kind == QLatin1String("text")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("Surname,Address\nMarsh,1 High St\n").repeated(200));
        } else if (kind == QLatin1String("empty")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        if (kind == QLatin1String("foreign") || kind == QLatin1String("field") || kind == QLatin1String("damaged")) {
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
            } else {
                db.transaction();
                for (int i = 0; i < 2000; ++i)
                    QVERIFY(q.exec(QStringLiteral("INSERT INTO customer (Surname, Address1) VALUES ('S%1', 'a long enough address line %1')").arg(i)));
                db.commit();
            }
            q = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("candidate"));
            if (kind == QLatin1String("damaged"))
                rwtest::overwritePage(file, rwtest::leftmostChild(file, rwtest::rootPage(file, QStringLiteral("customer"))));
        }
        const QByteArray before = rwtest::fileBytes(Database::filePath(a.data()));
        {
            DataRestore restore(a.data(), file);
            QVERIFY(!restore.problems().isEmpty());
            QVERIFY2(restore.problems().first().contains(problem), qPrintable(restore.problems().join(QLatin1Char('\n'))));
            QVERIFY_THROWS_EXCEPTION(LogicError, restore.install());
        }
        QCOMPARE(rwtest::fileBytes(Database::filePath(a.data())), before);
        QCOMPARE(rwtest::filesWithoutLog(a.data()), QStringList{QStringLiteral("rotawell.sqlite")});
        QCOMPARE(surnames(Database::connection(a.data())), QStringLiteral("Mine"));
    }

private:
    static QString surnames(const QSqlDatabase& db)
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT group_concat(Surname) FROM (SELECT Surname FROM customer ORDER BY rowid)")) || !q.next())
            return QStringLiteral("<failed>");
        return q.value(0).toString();
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
