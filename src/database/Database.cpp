#include "database/Database.h"

#include "database/DbError.h"
#include "database/Engine.h"
#include "database/EngineHandle.h"
#include "database/ServerConnection.h"
#include "database/Log.h"
#include "database/PrivateFiles.h"
#include "database/TableDefs.h"
#include "database/WholeFileCheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QSqlError>
#include <QScopeGuard>
#include <QSqlQuery>

#include <sqlite3.h>
#include <sys/stat.h>

#include <utility>

namespace rw {

namespace {
QString connectionName(const QString& folder)
{
    return QStringLiteral("rw:") + QDir::cleanPath(QDir(folder).absolutePath());
}

// By connection, then by statement text. Held by pointer, so that a statement in use
// stays where it is while others are added.
QHash<QString, QHash<QString, std::shared_ptr<QSqlQuery>>>& cachedStatements()
{
    static QHash<QString, QHash<QString, std::shared_ptr<QSqlQuery>>> statements;
    return statements;
}

// How many times each connection was opened: statements kept elsewhere belong to one
// opening and are prepared again on the next.
QHash<QString, int>& openings()
{
    static QHash<QString, int> counts;
    return counts;
}
} // namespace

int Database::opening(const QSqlDatabase& db) { return openings().value(db.connectionName()); }

QSqlQuery& Database::statement(const QSqlDatabase& db, const QString& sql)
{
    QHash<QString, std::shared_ptr<QSqlQuery>>& mine = cachedStatements()[db.connectionName()];
    // A connection of that name made again (another driver) has statements of its own.
    if (const auto it = mine.constFind(sql); it != mine.constEnd() && (*it)->driver() == db.driver())
        return **it;
    auto query = std::make_shared<QSqlQuery>(db);
    query->setForwardOnly(true);
    if (!query->prepare(engineOf(db).statementText(sql)))
        throw engineError(db, query->lastError());
    mine.insert(sql, query);
    return *query;
}

QString Database::filePath(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(databaseFileName());
}

QSqlDatabase Database::connectionAsIs(const QString& dataFolder)
{
    const QString name = connectionName(dataFolder);
    return QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false) : QSqlDatabase();
}

QSqlDatabase Database::connection(const QString& dataFolder, bool create)
{
    const QString name = connectionName(dataFolder);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() && !engineOf(db).connectionLost(db))
            return db;
        // A connection the server dropped is opened again; the work in hand was kept
        // by whoever was doing it.
        if (db.isOpen())
            qCWarning(lcDatabase).noquote() << "the connection to the server was lost; connecting again";
    }
    if (const ServerChoice server = serverOf(dataFolder); !server.service.isEmpty()) {
        // A connection of its own each time, so that statements still kept from a lost
        // one (by tables and queries, until their next use) are never run or freed on it.
        if (QSqlDatabase::contains(name)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        cachedStatements().remove(name);
        ++openings()[name];
        return openServerConnection(name, server);
    }
    const QString path = filePath(dataFolder);
    if (!create && !QFileInfo::exists(path))
        throw DbError(QStringLiteral("The database %1 does not exist").arg(QDir::toNativeSeparators(path)));
    // Personal data: the folder and the file are the owner's only (see PrivateFiles.h).
    if (create && (!makePrivateFolder(dataFolder) || !ensurePrivateFile(path)))
        throw DbError(QStringLiteral("The database %1 cannot be created").arg(QDir::toNativeSeparators(path)));
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
    // Statements of an earlier opening belong to a connection that is gone.
    cachedStatements().remove(name);
    ++openings()[name];
    if (!db.open())
        throw engineError(db, db.lastError());
    QSqlQuery q(db);
    // A power cut must not lose a confirmed save: a connection that cannot promise it is
    // not used (in write-ahead logging, FULL writes each save's log through to the disk
    // before the save is confirmed). Reading the schema's version also proves the file is
    // a database.
    if (!q.exec(QStringLiteral("PRAGMA synchronous = FULL")) || !q.exec(QStringLiteral("PRAGMA schema_version"))) {
        const DbError error = engineError(db, q.lastError());
        q = QSqlQuery();
        db.close();
        throw error;
    }
    // Write-ahead logging lets the whole-file check and the backups read one state of the
    // file while saves go on, without making them wait. A file in the older journal mode
    // is switched here; where another program holds it open the switch waits for the
    // next opening, and the file still works as it is.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !q.next() ||
        q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        qCWarning(lcDatabase).noquote() << "the data file stays in its journal mode:" << q.lastError().text();
    q.finish();
    // Room for the pages a week's or a month's schedules touch in a large file, so that
    // looking at them again does not read them again. Without it only speed suffers.
    if (!q.exec(QStringLiteral("PRAGMA cache_size = -16384")))
        qCWarning(lcDatabase).noquote() << "the page cache could not be enlarged:" << q.lastError().text();
    return db;
}

void Database::createAll(const QString& dataFolder)
{
    QSqlDatabase db = connection(dataFolder, true);
    const Engine& engine = engineOf(db);
    for (const QString& sql : engine.prepareDatabaseSql()) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw engineError(db, q.lastError());
    }
    for (const TableDef& t : allTableDefinitions())
        if (!engine.hasTable(db, t.sqlName()))
            createTable(db, t);
}

void Database::close(const QString& dataFolder)
{
    const QString name = connectionName(dataFolder);
    cachedStatements().remove(name);
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void Database::closeAll()
{
    for (const QString& name : QSqlDatabase::connectionNames()) {
        if (!name.startsWith(QLatin1String("rw:")))
            continue;
        cachedStatements().remove(name);
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

void Database::exec(const QString& dataFolder, const QString& sql)
{
    const QSqlDatabase db = connection(dataFolder);
    QSqlQuery q(db);
    if (!q.exec(engineOf(db).statementText(sql)))
        throw engineError(db, q.lastError());
}

namespace {
// Transactions open on each connection: an inner one joins the outer one, which alone
// commits or rolls back the whole.
QHash<QString, int>& openTransactions()
{
    static QHash<QString, int> open;
    return open;
}
} // namespace

Transaction::Transaction(const QString& dataFolder) : m_db(Database::connection(dataFolder))
{
    int& depth = openTransactions()[m_db.connectionName()];
    if (depth == 0 && !m_db.transaction())
        throw engineError(m_db, m_db.lastError());
    ++depth;
    m_open = true;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    int& depth = openTransactions()[m_db.connectionName()];
    if (--depth == 0)
        m_db.rollback();
}

void Transaction::commit()
{
    if (!m_open)
        return;
    int& depth = openTransactions()[m_db.connectionName()];
    if (depth == 1 && !m_db.commit())
        throw engineError(m_db, m_db.lastError());
    --depth;
    m_open = false;
}

QString Database::damageMarkPath(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(baseTableName(databaseFileName()) + QStringLiteral(".damaged"));
}

bool Database::markDamaged(const QString& dataFolder, const QString& reason)
{
    const QString line = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') +
                         (reason.isEmpty() ? QStringLiteral("damage reported") : reason) + QLatin1Char('\n');
    return writePrivateFile(damageMarkPath(dataFolder), line.toUtf8());
}

bool Database::damageMarked(const QString& dataFolder) { return QFileInfo::exists(damageMarkPath(dataFolder)); }

void Database::clearDamageMark(const QString& dataFolder) { QFile::remove(damageMarkPath(dataFolder)); }

DbError engineError(const QSqlDatabase& db, const QSqlError& error)
{
    // A server's error codes are its own; damage of its files is its own business.
    const bool damaged = !engineOf(db).isServer() && DbError::isDamageCode(error.nativeErrorCode());
    if (engineOf(db).connectionLost(db)) {
        qCWarning(lcDatabase).noquote() << "connection lost:" << error.nativeErrorCode() << error.text();
        return DbError::lostConnection(error.text());
    }
    qCWarning(lcDatabase).noquote() << "engine error" << error.nativeErrorCode() << error.text()
                                    << (damaged ? "(the file is damaged)" : "");
    const QString file = db.databaseName();
    const bool onFile = !file.isEmpty() && file != QLatin1String(":memory:");
    if (damaged && onFile)
        Database::markDamaged(QFileInfo(file).absolutePath(), error.text());
    // The engine failing to read or write the file is a reason to check all of it.
    bool ok = false;
    const int primary = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (onFile && ok && (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN))
        WholeFileCheck::noteDue(QFileInfo(file).absolutePath(), QStringLiteral("engine error: ") + error.text());
    return DbError(error.text(), damaged);
}

namespace {

// Copies the file at path into the open copy through the engine's backup, in one read
// of a connection of its own (so only what is committed). Returns the engine's result
// code; throws DbError when the source cannot be opened or the backup not begun.
int copyCommitted(const EngineHandle& copy, const QString& path)
{
    EngineHandle source(path, SQLITE_OPEN_READONLY);
    if (!source.ok())
        throw DbError(source.message());
    sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
    if (!backup)
        throw DbError(copy.message());
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    return rc;
}
} // namespace

// The check reads the file in place, in one read transaction of a connection of its own:
// with write-ahead logging that transaction sees one state of the file from its first
// page to its last while the program's saves go on into the log, and nothing waits for
// it. Checkpoints made meanwhile are the engine's passive ones, which never wait for a
// reader; the log is carried into the file in full once the check has ended.
QStringList verifyDatabase(const QString& dataFolder)
{
    // The pages of a server's data are the server's to check.
    if (Database::onServer(dataFolder))
        return {};
    const QString path = Database::filePath(dataFolder);
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("The database %1 does not exist").arg(QDir::toNativeSeparators(path)));
    QStringList problems;
    const auto fileId = [&path] {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? std::pair(st.st_dev, st.st_ino)
                                                                     : std::pair(dev_t(0), ino_t(0));
    };
    const auto openedId = fileId();
    // Opened for writing only so that the engine may make the log's index beside the
    // file when no program has it open; it writes nothing.
    EngineHandle db(path, SQLITE_OPEN_READWRITE);
    if (!db.ok())
        throw DbError(db.message());
    db.run("PRAGMA query_only = ON");
    db.run("BEGIN");
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check", -1, &st, nullptr);
    while (st && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // A report may begin with a line naming the schema ("*** in database main ***").
        for (const QString& line : QString::fromUtf8(text ? text : "").split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line != QLatin1String("ok") && !line.startsWith(QLatin1String("***")))
                problems << line.trimmed();
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_extended_errcode(db.get());
        if (!DbError::isDamageCode(code) && problems.isEmpty())
            throw DbError(db.message());
        if (problems.isEmpty())
            problems << db.message();
    }
    sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr);
    // Closing the last connection carries the log into the file and removes it. A check
    // that ends after a restore put another file in place must not do that: the log
    // beside the path is the new file's.
    if (fileId() != openedId)
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (!problems.isEmpty())
        Database::markDamaged(dataFolder, problems.first());
    return problems;
}

void backupDatabase(const QString& dataFolder, const QString& target)
{
    const QString path = Database::filePath(dataFolder);
    const QString shown = QDir::toNativeSeparators(target);
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("The database %1 does not exist").arg(QDir::toNativeSeparators(path)));
    if (QFileInfo::exists(target))
        throw DbError(QStringLiteral("%1 already exists").arg(shown));
    if (!writePrivateFile(target, {}))
        throw DbError(QStringLiteral("%1 could not be written").arg(shown));
    auto removeTarget = qScopeGuard([&] { QFile::remove(target); });
    QString failure;
    {
        EngineHandle copy(target, SQLITE_OPEN_READWRITE);
        if (!copy.ok())
            throw DbError(copy.message());
        // The backup is on the disk before it is called written.
        copy.run("PRAGMA synchronous = FULL");
        const int rc = copyCommitted(copy, path);
        if (rc != SQLITE_DONE)
            failure = rc == SQLITE_BUSY || rc == SQLITE_LOCKED
                          ? QStringLiteral("The data file is busy: try again in a moment")
                          : QString::fromUtf8(sqlite3_errstr(rc));
        // The copy of a file in write-ahead logging says so in its header; a backup is
        // one file that any reader opens as it is, so it is set back to a plain journal.
        else if (sqlite3_exec(copy.get(), "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
            failure = copy.message();
    }
    if (!failure.isEmpty())
        throw DbError(QStringLiteral("%1 could not be written: %2").arg(shown, failure));
    removeTarget.dismiss();
}

} // namespace rw
