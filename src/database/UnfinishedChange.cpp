/*
 * Handles the start after an unclean stop. KeptPages saves what the engine's replay will change,
 * the whole-file check is noted as due, and the data file is opened so that the first read replays
 * the leftover journal or log. A rollback journal is followed by the engine's quick check, and a
 * write-ahead log by one read of the schema table; damage either one reports is recorded against
 * the data file. A separate helper counts client and visit rows in a database file without writing
 * to it.
 */
#include "database/UnfinishedChange.h"

#include "database/Database.h"
#include "database/EngineHandle.h"
#include "database/Log.h"
#include "database/WholeFileCheck.h"

namespace rw {

namespace {

// The engine's quick check of every page; the problems it reports.
QStringList quickCheck(const EngineHandle& db)
{
    QStringList problems;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db.get(), "PRAGMA quick_check", -1, &st, nullptr);
    // st stays null when prepare fails, and rc then holds the prepare's error for the check below.
    while (st && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const QString line = QString::fromUtf8(text ? text : "");
        // A sound file yields the single line ok; every other line is a problem.
        if (line != QLatin1String("ok"))
            problems << line.trimmed();
    }
    sqlite3_finalize(st);
    // A failure after problems were read is ignored. Without any problems, damage and I/O errors
    // count as the problem, and anything else is thrown; the low byte of the extended code gives
    // the primary code.
    if (rc != SQLITE_DONE && problems.isEmpty()) {
        const int code = sqlite3_extended_errcode(db.get());
        if (!DbError::isDamageCode(code) && (code & 0xff) != SQLITE_IOERR)
            throw DbError(db.message());
        problems << db.message();
    }
    return problems;
}

qint64 countOf(const EngineHandle& db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    // Stays -1 when the statement cannot be prepared or gives no row, for example in a file
    // without that table.
    qint64 n = -1;
    if (sqlite3_prepare_v2(db.get(), sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

} // namespace

ReplayOutcome replayUnfinishedChange(const QString& dataFolder)
{
    ReplayOutcome outcome;
    outcome.kept = KeptPages::keep(dataFolder);
    // An empty name means nothing lay beside the file, so there is nothing to replay or check.
    if (outcome.kept.name.isEmpty())
        return outcome;
    qCInfo(lcDatabase).noquote() << "unfinished change left beside the data file: kept" << outcome.kept.pages
                                 << "pages as" << outcome.kept.name;
    WholeFileCheck::noteKeptBeforeReplay(dataFolder, outcome.kept.name);
    WholeFileCheck::noteDue(dataFolder, QStringLiteral("unclean stop"));
    EngineHandle db(Database::filePath(dataFolder), SQLITE_OPEN_READWRITE);
    if (!db.ok())
        throw DbError(db.message());
    // The first read replays.
    if (outcome.kept.journalSuffix == QLatin1String("-journal"))
        outcome.problems = quickCheck(db);
    else if (sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Unlike the quick check, only damage codes become problems here; any other failure is
        // thrown.
        const int code = sqlite3_extended_errcode(db.get());
        if (!DbError::isDamageCode(code))
            throw DbError(db.message());
        outcome.problems << db.message();
    }
    if (!outcome.problems.isEmpty())
        Database::markDamaged(dataFolder, outcome.problems.first());
    return outcome;
}

RowCounts countClientsAndVisits(const QString& file)
{
    RowCounts counts;
    // Opened for writing only so that a file in write-ahead logging can be read without
    // another program; nothing is written.
    EngineHandle db(file, SQLITE_OPEN_READWRITE);
    if (!db.ok())
        return counts;
    // Makes the connection refuse writing statements; the result is not checked.
    sqlite3_exec(db.get(), "PRAGMA query_only = ON", nullptr, nullptr, nullptr);
    counts.clients = countOf(db, "SELECT count(*) FROM customer");
    counts.visits = countOf(db, "SELECT count(*) FROM appointment");
    return counts;
}

} // namespace rw
