// A carer's calendar file and the data file's backups at two sizes of agency (10,000 and
// 1,000,000 visits over ten years; 200 carers), each beside its twin done directly in
// the same process:
//   calendar week  - one carer's visits of a week read and made into an iCalendar text,
//                    beside the same statement run directly (rows read, no calendar);
//   calendar month - the same over 31 days;
//   backup         - "Back Up Data…": the engine's online backup into a new file, beside
//                    a plain copy of the file put on the disk the same way;
//   restore check  - a backup copied in and checked before it may replace the data
//                    (every page, every table and field), beside the engine's page check
//                    of the backup alone.
#include "AgencyData.h"
#include "datafile/core/DataBackups.h"
#include "database/Database.h"
#include "database/PrivateFiles.h"
#include "database/Query.h"
#include "database/Shared.h"
#include "scheduling/CalendarFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <map>
#include <sqlite3.h>

using namespace rw;
using namespace rw::sched;
using namespace rwbench;

namespace {

constexpr int kRuns = 5;
qint64 g_sink = 0;

struct Pair
{
    double ours = 0, direct = 0;
};

std::map<std::string, Pair> measure(int visits)
{
    std::map<std::string, Pair> out;
    const QString data = dataFolderOf(agencyFolder(visits));
    const QSqlDatabase db = Database::connection(data);
    const QString carer = carerNames().at(17);
    const QDate last = lastDay(visits);

    CalendarVisits reader;
    QSqlQuery direct(db);
    direct.setForwardOnly(true);
    direct.prepare(reader.visitsQuery()->runSql());
    for (const auto& [name, days] : {std::pair{"calendar week", 7}, std::pair{"calendar month", 31}}) {
        const QDate first = last.addDays(-days + 1);
        Pair p;
        p.ours = medianMs(kRuns, [&] {
            const QList<CalendarVisit> v = reader.read(data, carer, first, last);
            g_sink += calendarText(v, QTimeZone("Europe/London"), first, last, QDateTime::currentDateTime(), carer).size();
        });
        p.direct = medianMs(kRuns, [&] {
            direct.bindValue(QStringLiteral(":SchedName"), carer);
            direct.bindValue(QStringLiteral(":D1"), first.toString(Qt::ISODate));
            direct.bindValue(QStringLiteral(":D2"), last.toString(Qt::ISODate));
            direct.exec();
            const int columns = direct.record().count();
            while (direct.next())
                for (int c = 0; c < columns; ++c)
                    g_sink += direct.value(c).isNull() ? 0 : 1;
        });
        out[name] = p;
    }

    QTemporaryDir scratch;
    int n = 0;
    auto fresh = [&] { return scratch.filePath(QStringLiteral("copy-%1.sqlite").arg(++n)); };
    Pair backup;
    backup.ours = medianMs(kRuns, [&] {
        const QString target = fresh();
        backupDatabase(data, target);
        QFile::remove(target);
    });
    backup.direct = medianMs(kRuns, [&] {
        const QString target = fresh();
        copyPrivateFile(Database::filePath(data), target);
        QFile::remove(target);
    });
    out["backup"] = backup;

    // The restore's copy goes into a folder of its own: the agency's data stays untouched.
    const QString candidate = fresh();
    backupDatabase(data, candidate);
    QTemporaryDir stage;
    Pair check;
    check.ours = medianMs(3, [&] {
        DataRestore restore(stage.path(), candidate);
        g_sink += restore.problems().size();
    });
    check.direct = medianMs(3, [&] {
        sqlite3* handle = nullptr;
        sqlite3_open_v2(QFile::encodeName(candidate).constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(handle, "PRAGMA integrity_check", [](void*, int, char**, char**) { return 0; }, nullptr, nullptr);
        sqlite3_close(handle);
    });
    out["restore check"] = check;
    std::printf("%d visits: data file %.0f MB\n", visits, QFileInfo(Database::filePath(data)).size() / 1e6);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    agencyFolder(10000);
    agencyFolder(1000000);
    const auto small = measure(10000);
    const auto large = measure(1000000);
    std::printf("\nmedians of %d runs (3 for the restore check); direct: the twin named above, in this process\n", kRuns);
    std::printf("%-16s %11s %11s %7s   %11s %11s %7s   %9s\n", "", "10k ours", "10k direct", "ratio", "1M ours",
                "1M direct", "ratio", "1M / 10k");
    for (const auto& [name, s] : small) {
        const Pair& l = large.at(name);
        std::printf("%-16s %8.2f ms %8.2f ms %7.2f   %8.2f ms %8.2f ms %7.2f   %9.2f\n", name.c_str(), s.ours, s.direct,
                    s.ours / s.direct, l.ours, l.direct, l.ours / l.direct, l.ours / s.ours);
    }
    std::printf("(checksum %lld)\n", static_cast<long long>(g_sink));
    Database::closeAll();
    return 0;
}
