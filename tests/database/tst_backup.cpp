// Copies of the data file taken while the program works.
#include "TestSupport.h"
#include "database/Database.h"
#include "database/DbError.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace rw;

// Each test makes its own temporary agency and data file, so the tests share no state and can run
// in any order.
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
            // The backup runs while the pending transaction is still open on the same folder, so
            // it may copy only the state from before that transaction.
            backupDatabase(a.data(), target);
            pending.commit();
        }
        // The mask keeps only the group and other read bits, so zero means nobody but the owner
        // can read the copy.
        QCOMPARE(int(QFile::permissions(target) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), 0);
        {
            // A connection under its own name, so that opening the copy does not touch the
            // program's connection to the data folder.
            QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
            copy.setDatabaseName(target);
            QVERIFY(copy.open());
            QSqlQuery q(copy);
            // group_concat joins every surname into one string, so a result of exactly "Saved"
            // shows the saved row once and no pending row.
            QVERIFY(q.exec(QStringLiteral("SELECT group_concat(Surname) FROM customer")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("Saved"));
            QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        }
        // Done after the block above has closed, so that no QSqlDatabase or query still uses the
        // connection.
        QSqlDatabase::removeDatabase(QStringLiteral("copy"));
        QSqlQuery q(Database::connection(a.data()));
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM customer")) && q.next());
        // Two rows show that the pending save still committed after the backup.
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
            // Known contents, so that a refused backup can be shown to have left the file
            // untouched.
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
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
