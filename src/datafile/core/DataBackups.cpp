#include "datafile/core/DataBackups.h"

#include "datafile/core/CompressedFile.h"
#include "datafile/core/Log.h"
#include "datafile/core/ServerDump.h"
#include "database/Database.h"
#include "database/DbError.h"
#include "database/Engine.h"
#include "database/EngineHandle.h"
#include "database/PrivateFiles.h"
#include "database/SchemaCompare.h"
#include "database/TableDefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <sqlite3.h>

namespace rw {

namespace {
const char* const kStamp = "yyyy-MM-dd-HHmmss";
// A journal or log left beside a data file belongs to it and goes where it goes; so does
// the log's index, which a reader still holding the file open (the whole-file check) may
// still use: a file put in its place must never meet it.
const char* const kCompanions[] = {"-journal", "-wal", "-shm"};

QString base() { return baseTableName(databaseFileName()); }

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

const char* const kPlain = ".sqlite";
const char* const kCompressed = ".sqlite.zst";
// The two kinds of backup: of the data file, and of data on a server. They are named,
// found and thinned apart, so that one kind never stands in for the other.
const QStringList& fileKinds()
{
    static const QStringList kinds{QString::fromLatin1(kPlain), QString::fromLatin1(kCompressed)};
    return kinds;
}
const QStringList& serverKinds()
{
    static const QStringList kinds{QString::fromLatin1(kServerBackupExtension)};
    return kinds;
}
// A backup being made: the engine's copy, and the compressed file before it is whole.
const char* const kCopying = ".copying";
const char* const kPart = ".part";

// A name in the folder that neither a file nor its companions use yet.
QString freeName(const QDir& folder, const QString& stem, const char* extension = kPlain)
{
    const QString ext = QString::fromLatin1(extension);
    auto taken = [&](const QString& name) {
        if (QFileInfo::exists(folder.filePath(name)))
            return true;
        for (const char* companion : kCompanions)
            if (QFileInfo::exists(folder.filePath(name + QLatin1String(companion))))
                return true;
        return false;
    };
    QString name = stem + ext;
    for (int n = 2; taken(name); ++n)
        name = QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(ext);
    return folder.filePath(name);
}

void removeWithCompanions(const QString& path)
{
    QFile::remove(path);
    for (const char* companion : kCompanions)
        QFile::remove(path + QLatin1String(companion));
}

// The engine's copy of the data file, made into a file of its own that needs nothing
// beside it (whatever journal mode the data file runs in), then compressed. The
// compressed file takes its name only once it is whole on the disk.
void writeCompressedBackup(const QString& dataFolder, const QString& target)
{
    const QString copy = target + QLatin1String(kCopying);
    const QString part = target + QLatin1String(kPart);
    removeWithCompanions(copy);
    QFile::remove(part);
    const auto cleanUp = qScopeGuard([&] {
        removeWithCompanions(copy);
        QFile::remove(part);
    });
    backupDatabase(dataFolder, copy);
    {
        EngineHandle db(copy, SQLITE_OPEN_READWRITE);
        if (!db.ok())
            throw DbError(QStringLiteral("%1 could not be written: %2").arg(shown(target), db.message()));
        db.run("PRAGMA journal_mode = DELETE");
    }
    compressFile(copy, part);
    if (!QFile::rename(part, target))
        throw DbError(QStringLiteral("%1 could not be written").arg(shown(target)));
}

QString dailyPrefix() { return base() + QStringLiteral("-daily-"); }
QString ownPrefix() { return base() + QStringLiteral("-backup-"); }

// The backups of the folder of one kind with the time in their names, the oldest first.
QList<std::pair<QDateTime, QString>> datedBackups(const QDir& dir, const QStringList& prefixes,
                                                  const QStringList& kinds = fileKinds())
{
    QList<std::pair<QDateTime, QString>> out;
    for (const QString& prefix : prefixes) {
        QStringList patterns;
        for (const QString& kind : kinds)
            patterns << prefix + QLatin1Char('*') + kind;
        const QStringList names = dir.entryList(patterns, QDir::Files);
        for (const QString& name : names) {
            const QDateTime at = QDateTime::fromString(name.mid(prefix.size(), 17), QLatin1String(kStamp));
            if (at.isValid())
                out.append({at, name});
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}


// The rows of a statement's first column; false (with the engine's code) when it failed.
bool column(sqlite3* db, const QString& sql, QStringList* out, int* code)
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out->append(QString::fromUtf8(text ? text : ""));
        }
    }
    sqlite3_finalize(st);
    *code = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db);
    return rc == SQLITE_DONE;
}

} // namespace

QString backupsFolderOf(const QString& workingFolder) { return QDir(workingFolder.trimmed()).filePath(QStringLiteral("backups")); }

QString backUpData(const QString& dataFolder, const QString& folder, const QDateTime& at)
{
    const bool server = Database::onServer(dataFolder);
    const QString target = freeName(QDir(folder), ownPrefix() + at.toString(QLatin1String(kStamp)),
                                    server ? kServerBackupExtension : kCompressed);
    if (server)
        dumpServerData(dataFolder, target);
    else
        writeCompressedBackup(dataFolder, target);
    return target;
}

QString dailyBackup(const QString& dataFolder, const QString& folder, const QDateTime& at)
{
    const QString prefix = dailyPrefix();
    const QDir dir(folder);
    const QString today = prefix + at.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('-');
    const bool server = Database::onServer(dataFolder);
    QStringList todays;
    for (const QString& kind : server ? serverKinds() : fileKinds())
        todays << today + QLatin1Char('*') + kind;
    if (dir.exists() && !dir.entryList(todays, QDir::Files).isEmpty())
        return {};
    if (!makePrivateFolder(folder))
        throw DbError(QStringLiteral("The folder %1 could not be made").arg(shown(folder)));
    // What a backup stopped half way (the program killed, the computer off) left behind.
    for (const QString& left : dir.entryList({prefix + QLatin1String("*") + QLatin1String(kCopying) + QLatin1String("*"),
                                              prefix + QLatin1String("*") + QLatin1String(kPart)},
                                             QDir::Files))
        QFile::remove(dir.filePath(left));
    const QString written = freeName(dir, prefix + at.toString(QLatin1String(kStamp)),
                                     server ? kServerBackupExtension : kCompressed);
    if (server)
        dumpServerData(dataFolder, written);
    else
        writeCompressedBackup(dataFolder, written);
    thinDailyBackups(folder, at.date());
    return written;
}

QStringList thinDailyBackups(const QString& folder, const QDate& today)
{
    const QDir dir(folder);
    // Each backup falls into a span by its age: its day in the last week, one of the
    // weeks before, or its calendar month. Of each span the oldest stays.
    QStringList surplus;
    for (const QStringList& kinds : {fileKinds(), serverKinds()}) {
        QMap<QString, QString> keptOfSpan;
        QStringList months; // the spans of months, the oldest first
        for (const auto& [at, name] : datedBackups(dir, {dailyPrefix()}, kinds)) {
            const qint64 age = at.date().daysTo(today);
            QString span;
            if (age < kKeptDays)
                span = QStringLiteral("day ") + at.date().toString(Qt::ISODate);
            else if (age < kKeptDays + 7 * kKeptWeeks)
                span = QStringLiteral("week %1").arg((age - kKeptDays) / 7);
            else
                span = QStringLiteral("month ") + at.date().toString(QStringLiteral("yyyy-MM"));
            if (keptOfSpan.contains(span)) {
                surplus << name;
                continue;
            }
            keptOfSpan.insert(span, name);
            if (span.startsWith(QLatin1String("month ")))
                months << span;
        }
        std::sort(months.begin(), months.end());
        for (qsizetype i = 0; i + kKeptMonths < months.size(); ++i)
            surplus << keptOfSpan.value(months[i]);
    }
    QStringList removed;
    for (const QString& name : std::as_const(surplus))
        if (QFile::remove(dir.filePath(name)))
            removed << dir.filePath(name);
    return removed;
}

QStringList backupsNewestFirst(const QString& folder)
{
    const QDir dir(folder);
    QStringList out;
    const auto dated = datedBackups(dir, {dailyPrefix(), ownPrefix()});
    for (auto it = dated.crbegin(); it != dated.crend(); ++it)
        out << dir.filePath(it->second);
    return out;
}

QStringList keepNewestCopies(const QString& folder, const QString& prefix, int keep, const QString& made,
                             const QString& extension)
{
    const QDir dir(folder);
    QFileInfoList all = dir.entryInfoList({prefix + QLatin1Char('*') + extension}, QDir::Files);
    // The names sort by their time; a second one of the same second ("-2") after the first.
    std::sort(all.begin(), all.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.completeBaseName() < b.completeBaseName(); });
    // The one just made is one of those kept, whatever its name says.
    const QString newest = QFileInfo(made).absoluteFilePath();
    all.removeIf([&](const QFileInfo& f) { return f.absoluteFilePath() == newest; });
    QStringList removed;
    for (qsizetype i = 0; i + std::max(keep, 1) - 1 < all.size(); ++i) {
        const QString path = all[i].absoluteFilePath();
        if (!QFile::remove(path))
            continue;
        for (const char* companion : kCompanions)
            QFile::remove(path + QLatin1String(companion));
        removed << path;
    }
    return removed;
}

QStringList dataFileProblems(const QString& file, bool* damaged)
{
    if (!QFileInfo(file).isFile())
        throw DbError(QStringLiteral("%1 does not exist").arg(shown(file)));
    EngineHandle db(file, SQLITE_OPEN_READONLY);
    if (!db.ok())
        throw DbError(QStringLiteral("%1 could not be read: %2").arg(shown(file), db.message()));

    QStringList problems;
    QStringList report;
    int code = SQLITE_OK;
    if (!column(db.get(), QStringLiteral("PRAGMA integrity_check"), &report, &code)) {
        if (!DbError::isDamageCode(code))
            throw DbError(QStringLiteral("%1 could not be read: %2").arg(shown(file), db.message()));
        problems << db.message();
    }
    for (const QString& line : std::as_const(report))
        for (const QString& part : line.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (part != QLatin1String("ok") && !part.startsWith(QLatin1String("***")))
                problems << part.trimmed();
    if (!problems.isEmpty()) {
        // "not a database" is another kind of file, not a damaged one.
        if (damaged)
            *damaged = (code & 0xff) != SQLITE_NOTADB;
        return problems;
    }

    // The schema as stored: each table's statement and its indexes.
    struct Stored
    {
        QString name, sql;
        QList<StoredIndex> indexes;
    };
    QList<Stored> tables;
    {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db.get(), "SELECT type, name, tbl_name, sql FROM sqlite_master "
                                    "WHERE type IN ('table', 'index') ORDER BY type DESC", -1, &st, nullptr);
        auto text = [&](int c) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            return QString::fromUtf8(t ? t : "");
        };
        while (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            if (text(0) == QLatin1String("table")) {
                tables.append({text(1), text(3), {}});
                continue;
            }
            for (Stored& t : tables)
                if (t.name.compare(text(2), Qt::CaseInsensitive) == 0)
                    t.indexes.append({text(1), text(2), text(3)});
        }
        rc = sqlite3_finalize(st);
        if (rc != SQLITE_OK)
            return {db.message()};
    }
    auto check = [&](const TableDef& t, bool required) {
        const auto found = std::find_if(tables.cbegin(), tables.cend(), [&](const Stored& s) {
            return s.name.compare(t.sqlName(), Qt::CaseInsensitive) == 0;
        });
        if (found == tables.cend()) {
            if (required)
                problems << QStringLiteral("it has no table %1").arg(t.sqlName());
            return;
        }
        QList<StoredColumn> columns;
        {
            sqlite3_stmt* st = nullptr;
            const QByteArray sql =
                QStringLiteral("PRAGMA table_xinfo(%1)").arg(quotedIdentifier(found->name)).toUtf8();
            if (sqlite3_prepare_v2(db.get(), sql.constData(), -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW)
                    columns.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)))});
            if (sqlite3_finalize(st) != SQLITE_OK) {
                problems << db.message();
                return;
            }
        }
        bool allFields = true;
        for (const FieldDef& f : t.fields)
            if (!std::any_of(columns.cbegin(), columns.cend(),
                             [&](const StoredColumn& c) { return c.name.compare(f.name, Qt::CaseInsensitive) == 0; })) {
                problems << QStringLiteral("the table %1 has no field %2").arg(t.sqlName(), f.name);
                allFields = false;
            }
        // Fields, types, sizes and key compared as the start-up check compares them; it
        // would rebuild such a table, and what a rebuild keeps is not the backup's data.
        if (allFields && normalizedTableBody(found->sql) != normalizedTableBody(createTableSql(t)))
            problems << QStringLiteral("the table %1 is laid out otherwise than Rotawell's: %2")
                            .arg(t.sqlName(), layoutDifferences(t, columns).join(QStringLiteral(", ")));
        const QStringList indexes = indexDifferences(t, found->indexes);
        if (!indexes.isEmpty())
            problems << QStringLiteral("the indexes of the table %1 are not Rotawell's: %2")
                            .arg(t.sqlName(), indexes.join(QStringLiteral(", ")));
    };
    for (const TableDef& t : tableDefinitions())
        check(t, true);
    // A backup from before Rotawell kept tables of its own gets them empty; one that has
    // them has them as Rotawell makes them.
    for (const TableDef& t : ownTableDefinitions())
        check(t, false);
    return problems;
}

// A backup made before Rotawell kept tables of its own beside the ten gets them empty,
// as the table check would make them at the next start.
void DataRestore::addOwnTables(const QString& file)
{
    EngineHandle db(file, SQLITE_OPEN_READWRITE);
    if (!db.ok())
        throw DbError(db.message());
    for (const TableDef& t : ownTableDefinitions()) {
        bool found = false;
        const QString probe = QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '%1' "
                                             "COLLATE NOCASE")
                                  .arg(t.sqlName());
        const QByteArray sql = probe.toUtf8();
        sqlite3_exec(
            db.get(), sql.constData(),
            [](void* seen, int, char**, char**) {
                *static_cast<bool*>(seen) = true;
                return 0;
            },
            &found, nullptr);
        if (found)
            continue;
        QStringList statements{createTableSql(t)};
        statements << createIndexSql(t);
        for (const QString& statement : std::as_const(statements))
            if (sqlite3_exec(db.get(), statement.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                throw DbError(db.message());
    }
}

DataRestore::DataRestore(const QString& dataFolder, const QString& backup)
    : m_dataFolder(dataFolder), m_server(Database::onServer(dataFolder))
{
    const QDir folder(dataFolder);
    if (!QFileInfo(backup).isFile())
        throw DbError(QStringLiteral("%1 does not exist").arg(shown(backup)));
    if (m_server) {
        m_backup = QFileInfo(backup).absoluteFilePath();
        m_problems = serverBackupProblems(m_backup, &m_damaged);
        m_kept = freeName(folder, base() + QStringLiteral("-replaced-") +
                                      QDateTime::currentDateTime().toString(QLatin1String(kStamp)),
                          kServerBackupExtension);
        return;
    }
    if (QFileInfo(backup).canonicalFilePath() == QFileInfo(Database::filePath(dataFolder)).canonicalFilePath())
        throw DbError(QStringLiteral("%1 is the data file itself").arg(shown(backup)));
    m_staged = folder.filePath(base() + QStringLiteral("-restoring.sqlite"));
    for (const char* companion : kCompanions)
        QFile::remove(m_staged + QLatin1String(companion));
    QFile::remove(m_staged);
    if (!writePrivateFile(m_staged, {}))
        throw DbError(QStringLiteral("%1 could not be written").arg(shown(m_staged)));
    auto removeStaged = qScopeGuard([this] { QFile::remove(m_staged); });

    copyIn(backup);
    if (m_problems.isEmpty())
        m_problems = dataFileProblems(m_staged, &m_damaged);
    if (m_problems.isEmpty())
        addOwnTables(m_staged);
    m_kept = freeName(folder, base() + QStringLiteral("-replaced-") +
                                  QDateTime::currentDateTime().toString(QLatin1String(kStamp)));
    removeStaged.dismiss();
}

// The backup's data as the staged copy: uncompressed into it, or the engine's own copy
// of a plain backup (what it holds as committed, whatever lies beside it). Damage found
// on the way is a problem of the backup; a disk that cannot take the copy is thrown.
void DataRestore::copyIn(const QString& backup)
{
    if (isCompressedFile(backup)) {
        const QString why = decompressFile(backup, m_staged, &m_damaged);
        if (!why.isEmpty()) {
            m_problems << why;
            return;
        }
        // A backup of a file in write-ahead logging mode says so in its header; the copy
        // that is put in place needs nothing beside it.
        EngineHandle copy(m_staged, SQLITE_OPEN_READWRITE);
        if (copy.ok())
            sqlite3_exec(copy.get(), "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
        return;
    }
    EngineHandle copy(m_staged, SQLITE_OPEN_READWRITE);
    if (!copy.ok())
        throw DbError(copy.message());
    // The copy that will replace the data file is on the disk before it is put in place.
    copy.run("PRAGMA synchronous = FULL");
    EngineHandle source(backup, SQLITE_OPEN_READONLY);
    if (!source.ok())
        throw DbError(QStringLiteral("%1 could not be read: %2").arg(shown(backup), source.message()));
    sqlite3_backup* step = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
    if (!step)
        throw DbError(copy.message());
    const int rc = sqlite3_backup_step(step, -1);
    sqlite3_backup_finish(step);
    if (rc != SQLITE_DONE) {
        const QString text = QString::fromUtf8(sqlite3_errstr(rc));
        if (!DbError::isDamageCode(rc))
            throw DbError(QStringLiteral("%1 could not be read: %2").arg(shown(backup), text));
        m_damaged = (rc & 0xff) != SQLITE_NOTADB;
        // The engine's check of the backup itself says where the damage lies.
        if (m_damaged) {
            try {
                m_problems = dataFileProblems(backup);
            } catch (const DbError&) {
            }
        }
        if (m_problems.isEmpty())
            m_problems << text;
    }
}

DataRestore::~DataRestore()
{
    if (m_installed || m_staged.isEmpty())
        return;
    for (const char* companion : kCompanions)
        QFile::remove(m_staged + QLatin1String(companion));
    QFile::remove(m_staged);
}

void DataRestore::install(const RunAside& aside)
{
    if (!m_problems.isEmpty())
        throw LogicError(QStringLiteral("A backup with problems cannot be put in place"));
    if (m_server) {
        installOnServer(aside);
        return;
    }
    Database::close(m_dataFolder);
    const QString path = Database::filePath(m_dataFolder);
    // The staged copy's own journal is gone once its connection closed cleanly.
    for (const char* companion : kCompanions)
        if (QFileInfo::exists(m_staged + QLatin1String(companion)))
            throw DbError(QStringLiteral("The copy of the backup was not finished"));

    QStringList moved; // companions moved with the data file, to move back on failure
    auto putBack = [&] {
        QFile::rename(m_kept, path);
        for (const QString& companion : std::as_const(moved))
            QFile::rename(m_kept + companion, path + companion);
    };
    const bool hadFile = QFileInfo::exists(path);
    if (hadFile) {
        if (!QFile::rename(path, m_kept))
            throw DbError(QStringLiteral("The data file %1 could not be moved aside: it may be in use")
                              .arg(shown(path)));
        for (const char* c : kCompanions) {
            const QString companion = QString::fromLatin1(c);
            if (!QFileInfo::exists(path + companion))
                continue;
            if (!QFile::rename(path + companion, m_kept + companion)) {
                putBack();
                throw DbError(QStringLiteral("%1 could not be moved aside").arg(shown(path + companion)));
            }
            moved << companion;
        }
    }
    if (!QFile::rename(m_staged, path)) {
        if (hadFile)
            putBack();
        throw DbError(QStringLiteral("The backup could not be put in place of %1").arg(shown(path)));
    }
    if (!hadFile)
        m_kept.clear();
    m_installed = true;
    if (!m_kept.isEmpty())
        keepNewestCopies(m_dataFolder, base() + QStringLiteral("-replaced-"), kKeptDataCopies, m_kept);
    // The note of damage spoke of the file that was replaced; the new one was checked whole.
    Database::clearDamageMark(m_dataFolder);
}

// The server's data as it is is kept first; the load then replaces the tables in one
// transaction, so that a failure leaves the data as it was (and the kept copy, which
// would only repeat it, goes).
void DataRestore::installOnServer(const RunAside& aside)
{
    Database::close(m_dataFolder);
    if (!makePrivateFolder(m_dataFolder))
        throw DbError(QStringLiteral("The folder %1 could not be made").arg(shown(m_dataFolder)));
    // Only the client programs run aside: the folder's connection stays on this thread.
    const auto load = [this] {
        dumpServerData(m_dataFolder, m_kept);
        try {
            restoreServerData(m_dataFolder, m_backup);
        } catch (const DbError&) {
            QFile::remove(m_kept);
            throw;
        }
    };
    if (aside)
        aside(load);
    else
        load();
    m_installed = true;
    keepNewestCopies(m_dataFolder, base() + QStringLiteral("-replaced-"), kKeptDataCopies, m_kept,
                     QString::fromLatin1(kServerBackupExtension));
    // A backup from before Rotawell kept tables of its own gets them empty, as the table
    // check would make them at the next start (which it still does should this fail).
    try {
        QSqlDatabase db = Database::connection(m_dataFolder);
        for (const TableDef& t : ownTableDefinitions())
            if (!engineOf(db).hasTable(db, t.sqlName()))
                createTable(db, t);
    } catch (const DbError& e) {
        qCWarning(lcDataFile).noquote() << "Rotawell's own tables could not be made after the restore:" << e.text();
    }
}

} // namespace rw
