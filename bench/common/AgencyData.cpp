/*
 * Builds the benchmark agency of a given size into a cached data folder and supplies the
 * benchmarks' timing and printing helpers. agencyFolder reuses a folder only when its "complete"
 * marker exists. Otherwise it wipes the folder, creates the tables and runs fill, which inserts
 * carers, clients with needs rows, and visits with their appointment, GroupAppt and GroupLink
 * rows, all in one transaction. carerNames and visitId produce the same schedule names and visit
 * ids that fill writes, so benchmarks can look those rows up. timeMs and medianMs time arbitrary
 * work, and printTwins lays out paired figures as a table.
 */
#include "AgencyData.h"
#include "database/TableDefs.h"

#include "database/Database.h"
#include "database/Shared.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace rwbench {

namespace {

// Ends the process with the driver's error on any failed statement. The marker is written only
// after a full build, so a build stopped here is redone from scratch next time.
void execOrDie(QSqlQuery& q)
{
    if (!q.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::exit(1);
    }
}

void fill(const QString& data, int visits)
{
    QSqlDatabase db = rw::Database::connection(data);
    QSqlQuery pragma(db);
    // Durability is given up for build speed; a crash mid-build leaves no marker, so a
    // half-written agency is never reused.
    pragma.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    db.transaction();
    // A fixed seed makes every build of the same size draw the same clients, carers and hours.
    QRandomGenerator rng(42);
    const QStringList names = carerNames();
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO personaldetails (Firstname, Surname, Address1, Postcode, Email) "
                                 "VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < kCarers; ++i) {
            q.addBindValue(QStringLiteral("Carer%1").arg(i));
            q.addBindValue(QStringLiteral("Staff%1").arg(i));
            q.addBindValue(QStringLiteral("%1 High Street").arg(i));
            // Ten postcodes in turn: carer 23 gets "AB1 3CD".
            q.addBindValue(QStringLiteral("AB1 %1CD").arg(i % 10));
            q.addBindValue(QStringLiteral("carer%1@example.org").arg(i));
            execOrDie(q);
        }
    }
    {
        QSqlQuery c(db), n(db);
        c.prepare(QStringLiteral("INSERT INTO customer (BusinessName, Firstname, Surname, Address1, Postcode) "
                                 "VALUES (?, ?, ?, ?, ?)"));
        // Each client gets exactly one needs row, whose CustomerID is the loop's count i, running
        // from 1 to kClients.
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
        for (int i = 0; i < visits; ++i) {
            const QString id = visitId(i);
            // Client numbers fall in 1..kClients and carer indexes in 0..kCarers-1; the carer is
            // stored as carer + 1.
            const int client = 1 + int(rng.bounded(kClients));
            const int carer = int(rng.bounded(kCarers));
            // kVisitsPerDay consecutive visits share a day: visit 600 falls on day 600 / 274 = 2,
            // which is 3 January 2024.
            const QString day = first.addDays(i / kVisitsPerDay).toString(Qt::ISODate);
            // Visits start on the hour from 07:00 to 18:00 and end half an hour later, e.g. hour 9
            // gives 09:00:00 to 09:30:00.
            const int hour = 7 + int(rng.bounded(12));
            a.addBindValue(id);
            a.addBindValue(client);
            a.addBindValue(QStringLiteral("Client%1 Person%1").arg(client));
            a.addBindValue(carer + 1);
            execOrDie(a);
            g.addBindValue(id);
            g.addBindValue(day);
            g.addBindValue(QStringLiteral("%1:00:00").arg(hour, 2, 10, QLatin1Char('0')));
            g.addBindValue(day);
            g.addBindValue(QStringLiteral("%1:30:00").arg(hour, 2, 10, QLatin1Char('0')));
            g.addBindValue(QStringLiteral("Visit to Client%1 Person%1").arg(client));
            execOrDie(g);
            // The link ties the visit to its carer's schedule name, the same one carerNames gives
            // for that index.
            l.addBindValue(names[carer]);
            l.addBindValue(id);
            execOrDie(l);
            if (i % 10 == 0) { // every tenth visit is shared with a second carer
                // The second carer is the next index, wrapping from the last carer back to 0;
                // visits 0, 10, 20 and so on get two links.
                l.addBindValue(names[(carer + 1) % kCarers]);
                l.addBindValue(id);
                execOrDie(l);
            }
        }
    }
    // A failed commit also ends the process before any marker exists.
    if (!db.commit()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        std::exit(1);
    }
}

} // namespace

// Schedule names are built from the same first-name and surname strings that fill gives each
// carer's personaldetails row, index for index.
QStringList carerNames()
{
    QStringList names;
    for (int i = 0; i < kCarers; ++i)
        names << rw::schedName(QStringLiteral("Carer%1").arg(i), QStringLiteral("Staff%1").arg(i));
    return names;
}

// Twelve zero-padded digits, e.g. 7 gives "A000000000007", so ids sort as text in the order they
// were made.
QString visitId(int i) { return QStringLiteral("A%1").arg(i, 12, 10, QLatin1Char('0')); }

// Matches the day fill gives visit visits - 1: for 10,000 visits, 9,999 / 274 = 36 days after 1
// January, which is 6 February 2024.
QDate lastDay(int visits) { return QDate(2024, 1, 1).addDays((visits - 1) / kVisitsPerDay); }

QString agencyFolder(int visits)
{
    // The folder name carries both the visit count and the visits per day, e.g.
    // "agency-10000-274", so changing either one builds a fresh agency.
    const QString folder =
        QDir(QStringLiteral(RW_BENCH_CACHE)).filePath(QStringLiteral("agency-%1-%2").arg(visits).arg(kVisitsPerDay));
    const QString marker = QDir(folder).filePath(QStringLiteral("complete"));
    if (QFile::exists(marker)) {
        // One built before an index was added gets it, and loses one the program no longer
        // needs, as the table check would do to an agency's own file.
        const QString data = rw::dataFolderOf(folder);
        QSqlQuery q(rw::Database::connection(data));
        for (const rw::TableDef& t : rw::tableDefinitions()) {
            // Rewriting to IF NOT EXISTS turns indexes already present into no-ops, so only
            // missing ones are built.
            for (QString sql : rw::createIndexSql(t))
                q.exec(sql.replace(QLatin1String("CREATE INDEX "), QLatin1String("CREATE INDEX IF NOT EXISTS ")));
            for (const QString& name : rw::retiredIndexNames(t))
                q.exec(QStringLiteral("DROP INDEX IF EXISTS ") + rw::quotedIdentifier(name));
        }
        return folder;
    }
    const QString data = rw::dataFolderOf(folder);
    std::printf("building an agency with %d visits in %s ...\n", visits, qPrintable(folder));
    std::fflush(stdout);
    const double ms = timeMs([&] {
        // Clears whatever an interrupted earlier build left behind.
        QDir(folder).removeRecursively();
        rw::Database::createAll(data);
        fill(data, visits);
        // The connection is closed before the marker is written, so the marker only ever follows a
        // finished, committed build.
        rw::Database::close(data);
    });
    QFile f(marker);
    // Opening for writing creates the empty marker file; only its existence is ever checked.
    f.open(QIODevice::WriteOnly);
    std::printf("built in %.1f s\n", ms / 1000);
    return folder;
}

double timeMs(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    // Wall-clock nanoseconds turned into milliseconds with a fractional part.
    return t.nsecsElapsed() / 1e6;
}

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i)
        ms.push_back(timeMs(work));
    std::sort(ms.begin(), ms.end());
    // The middle of the sorted times: with 3 runs this is index 1, with 4 runs index 2, the upper
    // of the two middle ones.
    return ms[ms.size() / 2];
}

double residentMb()
{
    // Reads the Linux process status file; where it cannot be opened or has no VmRSS line, the
    // result is 0.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The line reads like "VmRSS:   20480 kB"; the first word after the label is in kilobytes, so
    // dividing by 1024 gives 20 MB.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The two-size form is the general one with labels "10k" and "1M".
void printTwins(const Twins& small, const Twins& large) { printTwins({{"10k", small}, {"1M", large}}); }

void printTwins(const std::vector<SizedTwins>& sizes)
{
    // The header comes first: a blank name column, then ours, direct and ratio per size, then one
    // growth column per larger size.
    std::printf("%-20s", "");
    for (const SizedTwins& s : sizes)
        std::printf(" %8s ours %8s direct %6s", s.label.c_str(), s.label.c_str(), "ratio");
    for (size_t i = 1; i < sizes.size(); ++i)
        std::printf("  %5s/%-4s", sizes[i].label.c_str(), sizes[0].label.c_str());
    std::printf("\n");
    // Rows follow the first size's names in the map's sorted order; every other size must hold the
    // same names, since at() is used to look them up.
    for (const auto& [name, first] : sizes[0].twins) {
        std::printf("%-20s", name.c_str());
        for (const SizedTwins& s : sizes) {
            const Twin& t = s.twins.at(name);
            // The ratio is ours divided by direct for that size.
            std::printf(" %10.2f ms %12.2f ms %6.2f", t.ours, t.direct, t.ours / t.direct);
        }
        // Growth of ours against the smallest size, e.g. 50 ms at 1M against 2 ms at 10k prints
        // 25.00.
        for (size_t i = 1; i < sizes.size(); ++i)
            std::printf("  %10.2f", sizes[i].twins.at(name).ours / first.ours);
        std::printf("\n");
    }
}

} // namespace rwbench
