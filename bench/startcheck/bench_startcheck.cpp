// The start-up table check, and the start after an unclean stop, at 1,000,000 and
// 5,000,000 visits (the sizes given on the command line, 1000000 5000000 unless told):
//   (c) the table check on ten empty tables, and (s) on the agency with 10,000 visits;
//   (b) the large agency closed cleanly: Rotawell's whole start, from process start to
//       main window shown (a child process, as bench_startup times it);
//   (u) the same after an unclean stop: a writer killed with SIGKILL in the middle of a
//       transaction (after a few committed ones) leaves its write-ahead log beside the
//       file (made afresh for each run by a child process); the start keeps what the
//       replay changes, replays it and goes on to its window;
//   (j) reading that log's bytes once, from the disk's cache as the start does;
//   (k) what the start kept before the replay, against the file's size;
//   (v) the whole-file check (rw::verifyDatabase: the engine's integrity check, read in
//       place in one read transaction) run on a thread of its own while this thread
//       saves every 5 ms through a connection as the program's: (w) is the longest
//       save, and (x) any file made in the data folder while the check ran.
// Prints the median and best time of each, with the table check's share of (b) and (u);
// the goals: (u) / ((b) + (j)) <= 2, (w) <= 100 ms, and no file made for the check.
#include "AgencyData.h"
#include "ChildStart.h"
#include "database/Database.h"
#include "database/KeptPages.h"
#include "database/Shared.h"
#include "database/TableDefs.h"
#include "dataui/CheckTables.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace rw;
using namespace rwbench;

namespace {

// RW_BENCH_RUNS=n runs each start n times (5 unless told).
const int kRuns = std::max(1, qEnvironmentVariableIntValue("RW_BENCH_RUNS") ? qEnvironmentVariableIntValue("RW_BENCH_RUNS") : 5);

struct Figures
{
    double median, best;
};

Figures summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

void check(const QString& data)
{
    try {
        checkTablesIn(data);
    } catch (const CheckTablesError& e) {
        std::fprintf(stderr, "check failed: %s\n", qPrintable(e.text()));
        std::exit(1);
    }
}

// The crash child: a few committed saves that stay in the log, then visits changed in a
// transaction with a tiny page cache, so that its pages reach the log uncommitted, and
// it dies before committing.
int crashChild(const QString& data)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(Database::filePath(data)).constData(), &db) != SQLITE_OK)
        return 1;
    sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0; PRAGMA cache_size = 1", nullptr, nullptr, nullptr);
    // Each save changes the rows (a name left as it was writes no page): a dot added,
    // then taken off again, so that the agency is as it was after an even number.
    for (int i = 0; i < 20; ++i)
        if (sqlite3_exec(db,
                         "UPDATE appointment SET ClientName = CASE WHEN ClientName LIKE '%.' THEN "
                         "substr(ClientName, 1, length(ClientName) - 1) ELSE ClientName || '.' END "
                         "WHERE rowid % 50000 = 7",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            return 1;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, "UPDATE appointment SET ClientName = ClientName || '+' WHERE rowid % 200 = 0", nullptr,
                     nullptr, nullptr) != SQLITE_OK)
        return 1;
    _exit(0); // no commit, no close: the log stays as a crash leaves it
}

qint64 crash(const QString& data)
{
    if (QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--crash"), data}) != 0 ||
        KeptPages::leftover(data).isEmpty()) {
        std::fprintf(stderr, "could not leave a journal behind\n");
        std::exit(1);
    }
    return QFileInfo(Database::filePath(data) + KeptPages::leftover(data)).size();
}

// What the starts after an unclean stop kept would fill the disk over the runs.
qint64 removeKept(const QString& data)
{
    qint64 bytes = 0;
    const QDir folder(data);
    for (const QString& name : folder.entryList({QStringLiteral("rotawell-*")}, QDir::Files)) {
        bytes += QFileInfo(folder.filePath(name)).size();
        QFile::remove(folder.filePath(name));
    }
    QFile::remove(folder.filePath(QStringLiteral("rotawell.checks")));
    return bytes;
}

double readJournal(const QString& path)
{
    return timeMs([&] {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            while (!f.read(1 << 20).isEmpty()) {
            }
    });
}

// The check on a thread of its own while this one saves (a one-row write, committed and
// on the disk) every 5 ms through a connection that waits for locks as the program's
// does. Files in the folder other than the file and its log are noted.
double verifyWhileSaving(const QString& data, double* longestSave, QStringList* made, qint64* largestLog)
{
    std::atomic<bool> done{false};
    double verifyMs = 0;
    std::thread verifier([&] {
        verifyMs = timeMs([&] {
            try {
                const QStringList problems = verifyDatabase(data);
                if (!problems.isEmpty())
                    std::fprintf(stderr, "verify: %s\n", qPrintable(problems.first()));
            } catch (const DbError& e) {
                std::fprintf(stderr, "verify failed: %s\n", qPrintable(e.text()));
            }
        });
        done = true;
    });
    sqlite3* db = nullptr;
    const QString file = Database::filePath(data);
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_busy_timeout(db, 3000);
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    const QSet<QString> known{databaseFileName(), databaseFileName() + "-wal", databaseFileName() + "-shm"};
    *longestSave = 0;
    *largestLog = 0;
    int n = 0;
    while (!done) {
        int rc = SQLITE_OK;
        ++n;
        const QByteArray sql = QStringLiteral("UPDATE appointment SET ClientName = 'saved %1' WHERE rowid = %2")
                                   .arg(n)
                                   .arg(1 + n % 1000)
                                   .toUtf8();
        *longestSave = std::max(*longestSave, timeMs([&] { rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr); }));
        if (rc != SQLITE_OK)
            std::fprintf(stderr, "a save failed during the verify: %s\n", sqlite3_errmsg(db));
        for (const QString& name : QDir(data).entryList(QDir::Files))
            if (!known.contains(name) && !made->contains(name))
                made->append(name);
        *largestLog = std::max(*largestLog, QFileInfo(file + "-wal").size());
        usleep(5000);
    }
    verifier.join();
    sqlite3_close(db);
    return verifyMs;
}

void printFigure(const char* label, const std::vector<double>& ms)
{
    const Figures f = summarise(ms);
    std::printf("%-46s median %9.2f ms   best %9.2f ms\n", label, f.median, f.best);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--crash")
        return crashChild(QString::fromLocal8Bit(argv[2]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && QByteArray(argv[1]) == "--child")
        return rotawellChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(QByteArray(argv[i]).toInt());
    if (sizes.empty())
        sizes = {1000000, 5000000};
    const QString printers = printersForChildren();

    const QString small = dataFolderOf(agencyFolder(10000));
    QTemporaryDir tablesDir;
    const QString tablesData = dataFolderOf(tablesDir.path());
    Database::closeAll();
    check(tablesData);
    check(small);
    std::vector<double> tables, tenThousand;
    for (int i = 0; i < kRuns; ++i) {
        tables.push_back(timeMs([&] { check(tablesData); }));
        tenThousand.push_back(timeMs([&] { check(small); }));
    }
    printFigure("(c) table check, ten empty tables", tables);
    printFigure("(s) table check, 10,000 visits", tenThousand);

    for (const int visits : sizes) {
        const QString working = agencyFolder(visits);
        const QString large = dataFolderOf(working);
        removeKept(large);
        check(large); // a file of the older journal mode is switched once, here
        Database::closeAll();
        const double fileMb = QFileInfo(Database::filePath(large)).size() / 1048576.0;
        std::printf("\n%d visits: the data file holds %.1f MB\n", visits, fileMb);
        const QStringList child{QStringLiteral("--child"), working, printers};
        std::vector<double> clean, cleanCheck, unclean, uncleanCheck, journal, verify, save;
        double keptMb = 0, journalMb = 0;
        for (int i = 0; i < kRuns; ++i) {
            const ChildRun c = timeChild(child);
            clean.push_back(c.shownMs);
            cleanCheck.push_back(c.checkMs);
            journalMb = crash(large) / 1048576.0;
            journal.push_back(readJournal(Database::filePath(large) + KeptPages::leftover(large)));
            const ChildRun u = timeChild(child);
            unclean.push_back(u.shownMs);
            uncleanCheck.push_back(u.checkMs);
            if (!KeptPages::leftover(large).isEmpty()) {
                std::fprintf(stderr, "the start left the log unreplayed\n");
                return 1;
            }
            keptMb = removeKept(large) / 1048576.0;
        }
        const Figures b = summarise(clean), u = summarise(unclean), j = summarise(journal);
        printFigure("(b) clean start to main window", clean);
        printFigure("    its table check", cleanCheck);
        printFigure("(u) start after an unclean stop to window", unclean);
        printFigure("    its table check (keep and replay)", uncleanCheck);
        printFigure("(j) reading the log left behind", journal);
        std::printf("(k) kept before the replay: %.1f MB (log %.1f MB) of a %.1f MB file\n", keptMb, journalMb, fileMb);
        std::printf("goal (u) / ((b) + (j)) <= 2:  %.2f (median), %.2f (best)\n", u.median / (b.median + j.median),
                    u.best / (b.best + j.best));

        // The whole check once at this size: it reads every page.
        double longest = 0;
        QStringList made;
        qint64 largestLog = 0;
        verify.push_back(verifyWhileSaving(large, &longest, &made, &largestLog));
        save.push_back(longest);
        printFigure("(v) whole-file check, saving beside it", verify);
        printFigure("(w) longest save during (v)", save);
        std::printf("(x) files made in the data folder during (v): %s; the log grew to %.1f MB\n",
                    made.isEmpty() ? "none" : qPrintable(made.join(QStringLiteral(", "))), largestLog / 1048576.0);
        removeKept(large);
    }
    return 0;
}
