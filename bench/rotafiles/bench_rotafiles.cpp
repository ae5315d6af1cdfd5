// A carer's calendar file and the data file's backups at two sizes of agency (10,000 and
// 1,000,000 visits over ten years; 200 carers), each beside its twin done directly in
// the same process:
//   calendar week  - one carer's visits of a week read and made into an iCalendar text,
//                    beside the same statement run directly (rows read, no calendar);
//   calendar month - the same over 31 days;
//   backup         - "Back Up Data…": the engine's online backup into a new file,
//                    compressed, beside the same two steps done directly (the engine's
//                    backup through its own API, then zstd's streaming compression);
//   restore check  - a plain backup copied in and checked before it may replace the
//                    data (every page, every table's layout), beside the engine's page
//                    check of the backup alone;
//   restore .zst   - the same from a compressed backup, beside zstd's streaming
//                    decompression into a file and the engine's page check of it.
// Then the room backups take: a compressed backup's size beside the data file's, and
// the automatic backups kept after 90 simulated days of one backup a day (each made and
// thinned as at a day's first start) beside the 90 plain copies unthinned.
#include "AgencyData.h"
#include "datafile/core/DataBackups.h"
#include "database/Database.h"
#include "database/PrivateFiles.h"
#include "database/Query.h"
#include "database/Shared.h"
#include "scheduling/CalendarFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>
#include <zstd.h>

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

// zstd's streaming calls, file to file, as a program would make them directly.
void zstdDirect(const QString& from, const QString& to, bool compress)
{
    FILE* in = std::fopen(QFile::encodeName(from).constData(), "rb");
    FILE* out = std::fopen(QFile::encodeName(to).constData(), "wb");
    std::vector<char> inBuf(compress ? ZSTD_CStreamInSize() : ZSTD_DStreamInSize());
    std::vector<char> outBuf(compress ? ZSTD_CStreamOutSize() : ZSTD_DStreamOutSize());
    ZSTD_CCtx* cc = ZSTD_createCCtx();
    ZSTD_DCtx* dc = ZSTD_createDCtx();
    ZSTD_CCtx_setParameter(cc, ZSTD_c_compressionLevel, 3);
    ZSTD_CCtx_setParameter(cc, ZSTD_c_checksumFlag, 1);
    for (;;) {
        const size_t got = std::fread(inBuf.data(), 1, inBuf.size(), in);
        const bool last = got < inBuf.size();
        ZSTD_inBuffer input{inBuf.data(), got, 0};
        size_t left = 0;
        do {
            ZSTD_outBuffer output{outBuf.data(), outBuf.size(), 0};
            left = compress ? ZSTD_compressStream2(cc, &output, &input, last ? ZSTD_e_end : ZSTD_e_continue)
                            : ZSTD_decompressStream(dc, &output, &input);
            std::fwrite(outBuf.data(), 1, output.pos, out);
        } while (compress && last ? left != 0 : input.pos < input.size);
        if (last)
            break;
    }
    ZSTD_freeCCtx(cc);
    ZSTD_freeDCtx(dc);
    std::fflush(out);
    fsync(fileno(out));
    std::fclose(out);
    std::fclose(in);
}

void pageCheck(const QString& file)
{
    sqlite3* handle = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(handle, "PRAGMA integrity_check", [](void*, int, char**, char**) { return 0; }, nullptr, nullptr);
    sqlite3_close(handle);
}

struct Room
{
    qint64 file = 0, backup = 0, keptFiles = 0, keptBytes = 0;
};
std::map<int, Room> g_room;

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
    Room& room = g_room[visits];
    room.file = QFileInfo(Database::filePath(data)).size();
    Pair backup;
    backup.ours = medianMs(kRuns, [&] {
        const QString target = backUpData(data, scratch.path(), QDateTime::currentDateTime());
        room.backup = QFileInfo(target).size();
        QFile::remove(target);
    });
    backup.direct = medianMs(kRuns, [&] {
        const QString plain = fresh();
        sqlite3* source = nullptr;
        sqlite3* copy = nullptr;
        sqlite3_open_v2(QFile::encodeName(Database::filePath(data)).constData(), &source, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_open_v2(QFile::encodeName(plain).constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(copy, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        sqlite3_backup* step = sqlite3_backup_init(copy, "main", source, "main");
        sqlite3_backup_step(step, -1);
        sqlite3_backup_finish(step);
        sqlite3_close(copy);
        sqlite3_close(source);
        zstdDirect(plain, plain + QStringLiteral(".zst"), true);
        QFile::remove(plain);
        QFile::remove(plain + QStringLiteral(".zst"));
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
    check.direct = medianMs(3, [&] { pageCheck(candidate); });
    out["restore check"] = check;

    const QString compressed = backUpData(data, scratch.path(), QDateTime::currentDateTime());
    Pair unpack;
    unpack.ours = medianMs(3, [&] {
        DataRestore restore(stage.path(), compressed);
        g_sink += restore.problems().size();
    });
    unpack.direct = medianMs(3, [&] {
        const QString plain = fresh();
        zstdDirect(compressed, plain, false);
        pageCheck(plain);
        QFile::remove(plain);
    });
    out["restore .zst"] = unpack;

    // Ninety days of one backup a day, each made and thinned as at a day's first start
    // (left out with --times-only).
    if (QCoreApplication::arguments().contains(QStringLiteral("--times-only"))) {
        std::printf("%d visits: data file %.0f MB\n", visits, QFileInfo(Database::filePath(data)).size() / 1e6);
        return out;
    }
    QTemporaryDir days;
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 30));
    for (int d = 0; d < 90; ++d)
        dailyBackup(data, days.path(), start.addDays(d));
    const QFileInfoList kept = QDir(days.path()).entryInfoList(QDir::Files, QDir::Name);
    room.keptFiles = kept.size();
    for (const QFileInfo& f : kept)
        room.keptBytes += f.size();
    std::printf("%d visits: after 90 days %lld backups kept:", visits, static_cast<long long>(room.keptFiles));
    for (const QFileInfo& f : kept)
        std::printf(" %s", qPrintable(f.fileName().mid(15, 10)));
    std::printf("\n");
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
    std::printf("\nmedians of %d runs (3 for the restores); direct: the twin named above, in this process\n", kRuns);
    std::printf("%-16s %11s %11s %7s   %11s %11s %7s   %9s\n", "", "10k ours", "10k direct", "ratio", "1M ours",
                "1M direct", "ratio", "1M / 10k");
    for (const auto& [name, s] : small) {
        const Pair& l = large.at(name);
        std::printf("%-16s %8.2f ms %8.2f ms %7.2f   %8.2f ms %8.2f ms %7.2f   %9.2f\n", name.c_str(), s.ours, s.direct,
                    s.ours / s.direct, l.ours, l.direct, l.ours / l.direct, l.ours / s.ours);
    }
    std::printf("\nroom                  data file     backup   file/backup   kept after 90 days    90 plain copies\n");
    for (const auto& [visits, r] : g_room)
        std::printf("%8d visits %10.1f MB %8.1f MB %11.1fx   %3lld files %7.1f MB   %12.1f MB\n", visits, r.file / 1e6,
                    r.backup / 1e6, double(r.file) / double(r.backup), static_cast<long long>(r.keptFiles),
                    r.keptBytes / 1e6, 90 * r.file / 1e6);
    std::printf("(checksum %lld)\n", static_cast<long long>(g_sink));
    Database::closeAll();
    return 0;
}
