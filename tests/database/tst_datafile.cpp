// The data file itself: saves through a write-ahead log that every save puts on the
// disk, the whole-file check reading one state in place while saves go on, a backup of
// a logged file being whole, when the whole check is due, and a writer killed in the
// middle of its saves losing nothing it had confirmed, and what is kept before its log
// is replayed.
#include "TestSupport.h"
#include "database/EngineHandle.h"
#include "database/KeptPages.h"
#include "database/TableDefs.h"
#include "database/UnfinishedChange.h"
#include "database/WholeFileCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QTest>
#include <QtEndian>

using namespace rw;

namespace {

QString pragma(const QString& folder, const QString& name)
{
    QSqlQuery q(Database::connection(folder));
    return q.exec(QStringLiteral("PRAGMA ") + name) && q.next() ? q.value(0).toString() : QString();
}

qint64 scalar(const EngineHandle& db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    qint64 v = -1;
    if (sqlite3_prepare_v2(db.get(), sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

void addClients(const QString& folder, int n)
{
    Transaction t(folder);
    for (int i = 0; i < n; ++i)
        Database::exec(folder, QStringLiteral("INSERT INTO customer (BusinessName) VALUES ('client %1')").arg(i));
    t.commit();
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestDataFile : public QObject
{
    Q_OBJECT

private slots:
    // Every save is on the disk once confirmed, through the log; a file of the older
    // journal mode is switched when it is opened.
    void savesGoThroughTheLog()
    {
        rwtest::TempAgency agency;
        agency.createDatabase();
        QCOMPARE(pragma(agency.data(), QStringLiteral("journal_mode")), QStringLiteral("wal"));
        QCOMPARE(pragma(agency.data(), QStringLiteral("synchronous")), QStringLiteral("2")); // FULL
        QVERIFY(pragma(agency.data(), QStringLiteral("journal_mode = DELETE")) == QLatin1String("delete"));
        Database::close(agency.data());
        QCOMPARE(bytesOf(Database::filePath(agency.data())).mid(18, 2), QByteArray("\x01\x01", 2));
        QCOMPARE(pragma(agency.data(), QStringLiteral("journal_mode")), QStringLiteral("wal"));
    }

    // The check reads the file where it lies (no copy beside it), sees what is committed
    // and not what a save in progress holds, and a save made while it reads does not
    // wait for it.
    void wholeCheckReadsOneStateInPlace()
    {
        rwtest::TempAgency agency;
        agency.createDatabase();
        addClients(agency.data(), 50);
        {
            Transaction pending(agency.data());
            Database::exec(agency.data(), QStringLiteral("INSERT INTO customer (BusinessName) VALUES ('pending')"));
            QCOMPARE(verifyDatabase(agency.data()), QStringList());
        }
        QCOMPARE(filesIn(agency.data()), (QStringList{databaseFileName(), databaseFileName() + "-shm",
                                                      databaseFileName() + "-wal"}));

        // A reader in the middle of its read, as the check is for minutes on a large file.
        EngineHandle reader(Database::filePath(agency.data()), SQLITE_OPEN_READWRITE);
        reader.run("BEGIN");
        QCOMPARE(scalar(reader, "SELECT count(*) FROM customer"), 50);
        // Waits three seconds and fails if the reader is in the way.
        QVERIFY_THROWS_NO_EXCEPTION(addClients(agency.data(), 1));
        QCOMPARE(scalar(reader, "SELECT count(*) FROM customer"), 50);
        reader.run("COMMIT");
        QCOMPARE(scalar(reader, "SELECT count(*) FROM customer"), 51);
    }

    // A backup holds every committed save, also those still in the log, and is one
    // plain file: nothing beside it, and readable without a log of its own.
    void backupOfALoggedFileIsWhole()
    {
        rwtest::TempAgency agency;
        agency.createDatabase();
        addClients(agency.data(), 120);
        QVERIFY(QFileInfo(Database::filePath(agency.data()) + "-wal").size() > 0);
        QTemporaryDir elsewhere;
        const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("copy.sqlite"));
        backupDatabase(agency.data(), target);
        QCOMPARE(filesIn(elsewhere.path()), QStringList{QStringLiteral("copy.sqlite")});
        QCOMPARE(bytesOf(target).mid(18, 2), QByteArray("\x01\x01", 2));
        EngineHandle copy(target, SQLITE_OPEN_READONLY);
        QCOMPARE(scalar(copy, "SELECT count(*) FROM customer"), 120);
    }

    void wholeCheckIsDue_data()
    {
        QTest::addColumn<int>("daysAgo"); // of the last whole check; -1: never
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("due");
        QTest::newRow("never checked") << -1 << "" << false << true;
        QTest::newRow("checked three days ago") << 3 << "" << false << false;
        QTest::newRow("checked eight days ago") << 8 << "" << false << true;
        QTest::newRow("last check in the future (clock set back)") << -3 << "" << false << true;
        QTest::newRow("unclean stop since") << 1 << "unclean stop" << false << true;
        QTest::newRow("damage noted since") << 1 << "" << true << true;
    }
    void wholeCheckIsDue()
    {
        QFETCH(int, daysAgo);
        QFETCH(QString, reason);
        QFETCH(bool, damaged);
        QFETCH(bool, due);
        rwtest::TempAgency agency;
        agency.createDatabase();
        const QDateTime now = QDateTime::currentDateTime();
        if (daysAgo != -1)
            WholeFileCheck::noteDone(agency.data(), true, now.addDays(-daysAgo));
        if (!reason.isEmpty())
            QVERIFY(WholeFileCheck::noteDue(agency.data(), reason));
        if (damaged)
            QVERIFY(Database::markDamaged(agency.data()));
        QCOMPARE(WholeFileCheck::due(agency.data(), now), due);
        // A whole check done clears the reason (damage stays noted until it is mended).
        WholeFileCheck::noteDone(agency.data(), !damaged, now);
        QCOMPARE(WholeFileCheck::due(agency.data(), now), damaged);
        QFile note(WholeFileCheck::statePath(agency.data()));
        QVERIFY(note.permissions() == (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                       QFileDevice::WriteUser));
    }

    // A writer killed in the middle of its saves: every save it confirmed is there after
    // the next start replays what it left, the file is whole, nothing it had not
    // confirmed is half there, and what the replay changed was kept first, so that the
    // file as it lay can be rebuilt byte for byte.
    void killedWhilePostingLosesNothing_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("write-ahead log") << "wal";
        QTest::newRow("older journal mode") << "rollback";
    }
    void killedWhilePostingLosesNothing()
    {
        QFETCH(QString, mode);
        rwtest::TempAgency agency;
        agency.createDatabase();
        Database::close(agency.data());
        QProcess writer;
        writer.start(QStringLiteral(POSTING_HELPER_PATH), {agency.data(), mode});
        QVERIFY(writer.waitForStarted());
        QStringList confirmed;
        // Killed at a moment that depends on the run: somewhere after 150 to 250 saves.
        while (confirmed.size() < 150 + QRandomGenerator::global()->bounded(100)) {
            QVERIFY2(writer.waitForReadyRead(20000), qPrintable(writer.readAllStandardError()));
            while (writer.canReadLine())
                confirmed << QString::fromLatin1(writer.readLine()).trimmed();
        }
        writer.kill();
        writer.waitForFinished();
        confirmed << QString::fromLatin1(writer.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString file = Database::filePath(agency.data());
        const QString leftover = KeptPages::leftover(agency.data());
        if (mode == QLatin1String("wal"))
            QCOMPARE(leftover, QStringLiteral("-wal"));
        const QByteArray asLeft = bytesOf(file);

        const ReplayOutcome outcome = replayUnfinishedChange(agency.data());
        QCOMPARE(outcome.problems, QStringList());
        QCOMPARE(outcome.kept.name.isEmpty(), leftover.isEmpty());
        if (!leftover.isEmpty()) {
            QCOMPARE(KeptPages::files(agency.data(), outcome.kept.name),
                     (QStringList{outcome.kept.name + leftover, outcome.kept.name + "-pages"}));
            QCOMPARE(WholeFileCheck::dueReason(agency.data()), QStringLiteral("unclean stop"));
            QTemporaryDir apart;
            const QString rebuilt = QDir(apart.path()).filePath(QStringLiteral("before.sqlite"));
            KeptPages::rebuild(agency.data(), outcome.kept.name, rebuilt);
            QVERIFY(bytesOf(rebuilt) == asLeft);
        }
        QCOMPARE(verifyDatabase(agency.data()), QStringList());
        QSqlQuery q(Database::connection(agency.data()));
        QVERIFY(q.exec(QStringLiteral("SELECT BusinessName, count(*) FROM customer GROUP BY BusinessName")));
        QSet<QString> saved;
        while (q.next()) {
            const int i = q.value(0).toInt();
            QCOMPARE(q.value(1).toInt(), i % 10 == 0 ? 200 : 1); // never half a save
            saved.insert(q.value(0).toString());
        }
        for (const QString& c : std::as_const(confirmed))
            QVERIFY2(saved.contains(c), qPrintable(c));
        QVERIFY(saved.size() <= confirmed.size() + 1); // at most the one cut off before it was confirmed
    }

    // A writer stopped in the middle of a large change leaves a log mostly of frames that
    // were never committed: the replay leaves the file's pages under them as they are,
    // so only the committed change's pages are kept, and the file as it lay can still be
    // rebuilt byte for byte.
    void uncommittedFramesAreNotKept()
    {
        rwtest::TempAgency agency;
        agency.createDatabase();
        addClients(agency.data(), 1000);
        Database::close(agency.data());
        const QString file = Database::filePath(agency.data());
        QTemporaryDir crashed;
        const QString left = Database::filePath(crashed.path());
        {
            EngineHandle writer(file, SQLITE_OPEN_READWRITE);
            QVERIFY(writer.ok());
            QCOMPARE(sqlite3_exec(writer.get(),
                                  "PRAGMA wal_autocheckpoint = 0; "
                                  "UPDATE customer SET BusinessName = 'saved' WHERE rowid = 1",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            // What a crash leaves: the file and its log as they lie while the writer runs.
            QVERIFY(QFile::copy(file, left));
            QVERIFY(QFile::copy(file + "-wal", left + "-wal"));
        }
        // After the committed change, frames of one never committed (no frame ends it),
        // naming every other page of the file: the log as a writer stopped in the middle
        // of a large change leaves it.
        QFile log(left + "-wal");
        QVERIFY(log.open(QIODevice::ReadWrite));
        const QByteArray header = log.read(32);
        const qint64 pageSize = qFromBigEndian<quint32>(header.constData() + 8);
        const qint64 frame = 24 + pageSize;
        QSet<quint32> committed;
        for (qint64 at = 32; at + frame <= log.size(); at += frame) {
            log.seek(at);
            const QByteArray head = log.read(16);
            if (head.mid(8, 8) != header.mid(16, 8))
                break;
            committed.insert(qFromBigEndian<quint32>(head.constData()));
        }
        const QByteArray before = bytesOf(left);
        const qint64 pages = before.size() / pageSize;
        QVERIFY(pages > 20);
        log.resize(32 + committed.size() * frame); // the frames the copy took, and no more
        log.seek(log.size());
        int uncommitted = 0;
        for (quint32 page = 2; page <= quint32(pages); ++page) {
            if (committed.contains(page))
                continue;
            QByteArray f(24, '\0');
            qToBigEndian<quint32>(page, f.data());
            f.replace(8, 8, header.mid(16, 8));
            log.write(f + before.mid(qsizetype(page - 1) * pageSize, pageSize));
            ++uncommitted;
        }
        log.close();
        const QByteArray asLeft = bytesOf(left);

        const ReplayOutcome outcome = replayUnfinishedChange(crashed.path());
        QCOMPARE(outcome.problems, QStringList());
        QVERIFY(outcome.kept.pages >= 1);
        QVERIFY2(outcome.kept.pages <= committed.size(),
                 qPrintable(QStringLiteral("%1 pages kept; %2 committed, %3 not")
                                .arg(outcome.kept.pages)
                                .arg(committed.size())
                                .arg(uncommitted)));
        QTemporaryDir apart;
        const QString rebuilt = QDir(apart.path()).filePath(QStringLiteral("before.sqlite"));
        KeptPages::rebuild(crashed.path(), outcome.kept.name, rebuilt);
        QVERIFY(bytesOf(rebuilt) == asLeft);
        EngineHandle replayed(left, SQLITE_OPEN_READWRITE);
        QCOMPARE(scalar(replayed, "SELECT count(*) FROM customer WHERE BusinessName = 'saved'"), 1);
        QCOMPARE(scalar(replayed, "SELECT count(*) FROM customer"), 1000);
    }
};

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
