#include "datafile/core/DataBackups.h"

#include "database/Database.h"
#include "database/DbError.h"
#include "database/EngineHandle.h"
#include "database/PrivateFiles.h"
#include "database/TableDefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// A name in the folder that neither a file nor its companions use yet.
QString freeName(const QDir& folder, const QString& stem)
{
    auto taken = [&](const QString& name) {
        if (QFileInfo::exists(folder.filePath(name)))
            return true;
        for (const char* companion : kCompanions)
            if (QFileInfo::exists(folder.filePath(name + QLatin1String(companion))))
                return true;
        return false;
    };
    QString name = stem + QStringLiteral(".sqlite");
    for (int n = 2; taken(name); ++n)
        name = QStringLiteral("%1-%2.sqlite").arg(stem).arg(n);
    return folder.filePath(name);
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
    const QString target = freeName(QDir(folder), base() + QStringLiteral("-backup-") + at.toString(QLatin1String(kStamp)));
    backupDatabase(dataFolder, target);
    return target;
}

QString dailyBackup(const QString& dataFolder, const QString& folder, const QDateTime& at, int keep)
{
    const QString prefix = base() + QStringLiteral("-daily-");
    const QDir dir(folder);
    const QString today = prefix + at.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('-');
    if (dir.exists() && !dir.entryList({today + QStringLiteral("*.sqlite")}, QDir::Files).isEmpty())
        return {};
    if (!makePrivateFolder(folder))
        throw DbError(QStringLiteral("The folder %1 could not be made").arg(shown(folder)));
    const QString written = freeName(dir, prefix + at.toString(QLatin1String(kStamp)));
    backupDatabase(dataFolder, written);
    // The names sort by their time: the oldest go first.
    QStringList all = dir.entryList({prefix + QStringLiteral("*.sqlite")}, QDir::Files, QDir::Name);
    while (all.size() > std::max(keep, 1))
        QFile::remove(dir.filePath(all.takeFirst()));
    return written;
}

QStringList keepNewestCopies(const QString& folder, const QString& prefix, int keep, const QString& made)
{
    const QDir dir(folder);
    QFileInfoList all = dir.entryInfoList({prefix + QStringLiteral("*.sqlite")}, QDir::Files);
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

QStringList dataFileProblems(const QString& file)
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
    if (!problems.isEmpty())
        return problems;

    QStringList tables;
    if (!column(db.get(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), &tables, &code))
        return {db.message()};
    for (const TableDef& t : tableDefinitions()) {
        const auto found = std::find_if(tables.cbegin(), tables.cend(), [&](const QString& n) {
            return n.compare(t.sqlName(), Qt::CaseInsensitive) == 0;
        });
        if (found == tables.cend()) {
            problems << QStringLiteral("it has no table %1").arg(t.sqlName());
            continue;
        }
        QStringList names;
        if (!column(db.get(), QStringLiteral("SELECT name FROM pragma_table_info(%1)").arg(quotedIdentifier(*found)), &names, &code)) {
            problems << db.message();
            continue;
        }
        QSet<QString> fields;
        for (const QString& n : std::as_const(names))
            fields.insert(n.toLower());
        for (const FieldDef& f : t.fields)
            if (!fields.contains(f.name.toLower()))
                problems << QStringLiteral("the table %1 has no field %2").arg(t.sqlName(), f.name);
    }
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

DataRestore::DataRestore(const QString& dataFolder, const QString& backup) : m_dataFolder(dataFolder)
{
    const QDir folder(dataFolder);
    if (!QFileInfo(backup).isFile())
        throw DbError(QStringLiteral("%1 does not exist").arg(shown(backup)));
    if (QFileInfo(backup).canonicalFilePath() == QFileInfo(Database::filePath(dataFolder)).canonicalFilePath())
        throw DbError(QStringLiteral("%1 is the data file itself").arg(shown(backup)));
    m_staged = folder.filePath(base() + QStringLiteral("-restoring.sqlite"));
    for (const char* companion : kCompanions)
        QFile::remove(m_staged + QLatin1String(companion));
    QFile::remove(m_staged);
    if (!writePrivateFile(m_staged, {}))
        throw DbError(QStringLiteral("%1 could not be written").arg(shown(m_staged)));
    auto removeStaged = qScopeGuard([this] { QFile::remove(m_staged); });

    // The engine's own copy: what the backup holds as committed, whatever lies beside it.
    {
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
            m_problems << text;
        }
    }
    if (m_problems.isEmpty())
        m_problems = dataFileProblems(m_staged);
    if (m_problems.isEmpty())
        addOwnTables(m_staged);
    m_kept = freeName(folder, base() + QStringLiteral("-replaced-") +
                                  QDateTime::currentDateTime().toString(QLatin1String(kStamp)));
    removeStaged.dismiss();
}

DataRestore::~DataRestore()
{
    if (m_installed)
        return;
    for (const char* companion : kCompanions)
        QFile::remove(m_staged + QLatin1String(companion));
    QFile::remove(m_staged);
}

void DataRestore::install()
{
    if (!m_problems.isEmpty())
        throw LogicError(QStringLiteral("A backup with problems cannot be put in place"));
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

} // namespace rw
