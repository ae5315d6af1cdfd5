// The start-up table check on (a) an empty data folder and (b) a healthy, cleanly closed
// database with 200 employees, 2,000 clients and 1,000,000 appointments with their links.
// For a like-for-like view it also times (c) the verify step alone on ten empty tables.
// The large database is built once into a cache folder and reused. Prints the median and
// best time of each and the ratio of (b) to (a); the check must not scale with the data.
#include "database/Database.h"
#include "database/Shared.h"
#include "dataui/CheckTables.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace rw;

namespace {

constexpr int kEmployees = 200;
constexpr int kClients = 2000;
constexpr int kAppointments = 1000000;
constexpr int kRuns = 7;

void execOrDie(QSqlQuery& q)
{
    if (!q.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::exit(1);
    }
}

void fill(const QString& data);

void build(const QString& data)
{
    QDir(data).removeRecursively();
    Database::createAll(data);
    fill(data);
    Database::close(data);
}

void fill(const QString& data)
{
    QSqlDatabase db = Database::connection(data);
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    db.transaction();
    QRandomGenerator rng(42);
    QStringList names;
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO personaldetails (Firstname, Surname, Address1, Postcode, Email) "
                                 "VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < kEmployees; ++i) {
            const QString first = QStringLiteral("Carer%1").arg(i), last = QStringLiteral("Staff%1").arg(i);
            names << schedName(first, last);
            q.addBindValue(first);
            q.addBindValue(last);
            q.addBindValue(QStringLiteral("%1 High Street").arg(i));
            q.addBindValue(QStringLiteral("AB1 %1CD").arg(i % 10));
            q.addBindValue(QStringLiteral("carer%1@example.org").arg(i));
            execOrDie(q);
        }
    }
    {
        QSqlQuery c(db), n(db);
        c.prepare(QStringLiteral("INSERT INTO customer (BusinessName, Firstname, Surname, Address1, Postcode) "
                                 "VALUES (?, ?, ?, ?, ?)"));
        n.prepare(QStringLiteral("INSERT INTO needs (CustomerID, N1, T1, TotalMins) VALUES (?, 1, 30, 30)"));
        for (int i = 1; i <= kClients; ++i) {
            c.addBindValue(QString());
            c.addBindValue(QStringLiteral("Client%1").arg(i));
            c.addBindValue(QStringLiteral("Person%1").arg(i));
            c.addBindValue(QStringLiteral("%1 Mill Lane").arg(i));
            c.addBindValue(QStringLiteral("CD2 %1EF").arg(i % 10));
            execOrDie(c);
            n.addBindValue(i);
            execOrDie(n);
        }
    }
    {
        QSqlQuery a(db), g(db), l(db);
        a.prepare(QStringLiteral("INSERT INTO appointment (ApptID, ClientID, ClientName, EmployeeID) VALUES (?, ?, ?, ?)"));
        g.prepare(QStringLiteral("INSERT INTO GroupAppt (ApptID, StartDate, StartTime, EndDate, EndTime, Description, "
                                 "AlarmEnabled, AlarmAdvance) VALUES (?, ?, ?, ?, ?, ?, 0, 15)"));
        l.prepare(QStringLiteral("INSERT INTO GroupLink (SchedName, ApptID) VALUES (?, ?)"));
        const QDate first(2024, 1, 1);
        for (int i = 0; i < kAppointments; ++i) {
            const QString id = QStringLiteral("A%1").arg(i, 12, 10, QLatin1Char('0'));
            const int client = 1 + int(rng.bounded(kClients));
            const int employee = int(rng.bounded(kEmployees));
            const QString day = first.addDays(i / 500).toString(Qt::ISODate);
            const int hour = 7 + int(rng.bounded(12));
            a.addBindValue(id);
            a.addBindValue(client);
            a.addBindValue(QStringLiteral("Client%1 Person%1").arg(client));
            a.addBindValue(employee + 1);
            execOrDie(a);
            g.addBindValue(id);
            g.addBindValue(day);
            g.addBindValue(QStringLiteral("%1:00:00").arg(hour, 2, 10, QLatin1Char('0')));
            g.addBindValue(day);
            g.addBindValue(QStringLiteral("%1:30:00").arg(hour, 2, 10, QLatin1Char('0')));
            g.addBindValue(QStringLiteral("Visit to Client%1 Person%1").arg(client));
            execOrDie(g);
            l.addBindValue(names[employee]);
            l.addBindValue(id);
            execOrDie(l);
            if (i % 10 == 0) { // every tenth visit is shared with a second carer
                l.addBindValue(names[(employee + 1) % kEmployees]);
                l.addBindValue(id);
                execOrDie(l);
            }
        }
    }
    if (!db.commit()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        std::exit(1);
    }
}

double time(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString cache = QStringLiteral(RW_BENCH_CACHE);
    const QString large = dataFolderOf(cache);
    const QString marker = QDir(cache).filePath(QStringLiteral("complete"));
    if (!QFile::exists(marker)) {
        std::printf("building the large database in %s ...\n", qPrintable(large));
        std::fflush(stdout);
        const double ms = time([&] { build(large); });
        QFile f(marker);
        f.open(QIODevice::WriteOnly);
        std::printf("built in %.1f s\n", ms / 1000);
    }
    std::printf("large database: %.1f MB\n", QFileInfo(Database::filePath(large)).size() / 1048576.0);

    std::vector<double> empty, small, full;
    QTemporaryDir smallDir;
    const QString smallData = dataFolderOf(smallDir.path());
    for (int i = 0; i < kRuns; ++i) {
        QTemporaryDir dir;
        const QString data = dataFolderOf(dir.path());
        empty.push_back(time([&] { check(data); }));
    }
    check(smallData);
    for (int i = 0; i < kRuns; ++i)
        small.push_back(time([&] { check(smallData); }));
    for (int i = 0; i < kRuns; ++i)
        full.push_back(time([&] { check(large); }));

    const Figures a = summarise(empty), c = summarise(small), b = summarise(full);
    std::printf("(a) empty folder (creates)   median %8.2f ms   best %8.2f ms\n", a.median, a.best);
    std::printf("(c) ten empty tables         median %8.2f ms   best %8.2f ms\n", c.median, c.best);
    std::printf("(b) 1,000,000 appointments   median %8.2f ms   best %8.2f ms\n", b.median, b.best);
    std::printf("ratio (b)/(a)                median %8.2f      best %8.2f\n", b.median / a.median, b.best / a.best);
    std::printf("ratio (b)/(c)                median %8.2f      best %8.2f\n", b.median / c.median, b.best / c.best);
    return 0;
}
