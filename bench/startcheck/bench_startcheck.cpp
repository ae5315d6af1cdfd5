// The start-up table check on
//   (a) an empty data folder (the check creates every table),
//   (c) ten empty tables,
//   (s) the agency with 10,000 visits and (b) the one with 1,000,000, closed cleanly,
//   (u) the 1,000,000-visit file after an unclean stop: a writer killed in the middle of
//       a transaction leaves its hot journal beside the file (made afresh for each run
//       by a child process), beside SQLite's own PRAGMA quick_check of the same file,
//   (v) the whole-file verify the program runs on a background thread after start-up
//       (rw::verifyDatabase: the engine's integrity check, on a copy of the file) on the
//       1,000,000-visit file, run on a thread of its own while this thread saves every
//       few milliseconds as the program would: (w) is the longest such save, which waits
//       while the verify copies the file.
// Prints the median and best time of each and the ratios: the check of a cleanly closed
// file must not grow with the data, and after an unclean stop it should cost about what
// the engine's own quick check costs (it copies the file and its journal first).
#include "AgencyData.h"
#include "database/Database.h"
#include "database/Shared.h"
#include "dataui/CheckTables.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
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

constexpr int kRuns = 7;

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

// The crash child: changes visits in a transaction with a tiny page cache, so that the
// changed pages reach the file while their originals wait in the journal, and dies
// before committing.
int crashChild(const QString& data)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(Database::filePath(data)).constData(), &db) != SQLITE_OK)
        return 1;
    sqlite3_exec(db, "PRAGMA cache_size = 1", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, "UPDATE appointment SET ClientName = ClientName || '+' WHERE rowid % 200 = 0", nullptr,
                     nullptr, nullptr) != SQLITE_OK)
        return 1;
    _exit(0); // no commit, no close: the journal stays hot
}

void crash(const QString& data)
{
    if (QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--crash"), data}) != 0 ||
        QFileInfo(Database::filePath(data) + QStringLiteral("-journal")).size() == 0) {
        std::fprintf(stderr, "could not leave a journal behind\n");
        std::exit(1);
    }
}

// The copies the check makes after an unclean stop would fill the disk over the runs.
void removeCopies(const QString& data)
{
    const QDir folder(data);
    for (const QString& name : folder.entryList({QStringLiteral("rotawell-*")}, QDir::Files))
        QFile::remove(folder.filePath(name));
}

// The verify on a thread of its own while this one saves (a one-page write) every 5 ms
// through a connection that waits for locks as the program's does.
double verifyWhileSaving(const QString& data, double* longestSave)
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
    sqlite3_open(QFile::encodeName(Database::filePath(data)).constData(), &db);
    sqlite3_busy_timeout(db, 3000);
    *longestSave = 0;
    while (!done) {
        int rc = SQLITE_OK;
        *longestSave = std::max(*longestSave, timeMs([&] {
            rc = sqlite3_exec(db, "PRAGMA user_version = 0", nullptr, nullptr, nullptr);
        }));
        if (rc != SQLITE_OK)
            std::fprintf(stderr, "a save failed during the verify: %s\n", sqlite3_errmsg(db));
        usleep(5000);
    }
    verifier.join();
    sqlite3_close(db);
    return verifyMs;
}

double quickCheck(const QString& data)
{
    return timeMs([&] {
        QSqlQuery q(Database::connection(data));
        q.exec(QStringLiteral("PRAGMA quick_check"));
        while (q.next())
            if (q.value(0).toString() != QLatin1String("ok"))
                std::fprintf(stderr, "quick_check: %s\n", qPrintable(q.value(0).toString()));
        q = QSqlQuery();
        Database::closeAll();
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--crash")
        return crashChild(QString::fromLocal8Bit(argv[2]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString small = dataFolderOf(agencyFolder(10000));
    const QString large = dataFolderOf(agencyFolder(1000000));
    std::printf("large database: %.1f MB\n", QFileInfo(Database::filePath(large)).size() / 1048576.0);

    std::vector<double> empty, tables, tenThousand, million, unclean, quick, verify, save;
    QTemporaryDir tablesDir;
    const QString tablesData = dataFolderOf(tablesDir.path());
    check(tablesData);
    for (int i = 0; i < kRuns; ++i) {
        {
            QTemporaryDir dir;
            const QString data = dataFolderOf(dir.path());
            empty.push_back(timeMs([&] { check(data); }));
        }
        tables.push_back(timeMs([&] { check(tablesData); }));
        tenThousand.push_back(timeMs([&] { check(small); }));
        million.push_back(timeMs([&] { check(large); }));
        crash(large);
        unclean.push_back(timeMs([&] { check(large); }));
        quick.push_back(quickCheck(large));
        double longestSave = 0;
        verify.push_back(verifyWhileSaving(large, &longestSave));
        save.push_back(longestSave);
        removeCopies(large);
    }

    const Figures a = summarise(empty), c = summarise(tables), s = summarise(tenThousand), b = summarise(million),
                  u = summarise(unclean), q = summarise(quick), v = summarise(verify), w = summarise(save);
    std::printf("(a) empty folder (creates)            median %8.2f ms   best %8.2f ms\n", a.median, a.best);
    std::printf("(c) ten empty tables                  median %8.2f ms   best %8.2f ms\n", c.median, c.best);
    std::printf("(s) 10,000 visits                     median %8.2f ms   best %8.2f ms\n", s.median, s.best);
    std::printf("(b) 1,000,000 visits                  median %8.2f ms   best %8.2f ms\n", b.median, b.best);
    std::printf("(u) 1,000,000 visits, unclean stop    median %8.2f ms   best %8.2f ms\n", u.median, u.best);
    std::printf("(q) PRAGMA quick_check, same file     median %8.2f ms   best %8.2f ms\n", q.median, q.best);
    std::printf("(v) verifyDatabase, 1,000,000 visits  median %8.2f ms   best %8.2f ms\n", v.median, v.best);
    std::printf("(w) longest save during (v)           median %8.2f ms   best %8.2f ms\n", w.median, w.best);
    std::printf("ratio (b)/(s)                         median %8.2f      best %8.2f\n", b.median / s.median,
                b.best / s.best);
    std::printf("ratio (b)/(c)                         median %8.2f      best %8.2f\n", b.median / c.median,
                b.best / c.best);
    std::printf("ratio (u)/(q)                         median %8.2f      best %8.2f\n", u.median / q.median,
                u.best / q.best);
    return 0;
}
