#include "database/Database.h"

#include "database/DbError.h"
#include "database/TableDefs.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace rw {

namespace {
QString connectionName(const QString& folder)
{
    return QStringLiteral("rw:") + QDir::cleanPath(QDir(folder).absolutePath());
}
} // namespace

QString Database::filePath(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(databaseFileName());
}

QSqlDatabase Database::connection(const QString& dataFolder, bool create)
{
    const QString name = connectionName(dataFolder);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
    }
    const QString path = filePath(dataFolder);
    if (!create && !QFileInfo::exists(path))
        throw DbError(QStringLiteral("The database %1 does not exist").arg(QDir::toNativeSeparators(path)));
    if (create)
        QDir().mkpath(dataFolder);
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
    if (!db.open())
        throw DbError(db.lastError().text());
    QSqlQuery q(db);
    // A power cut must not lose a confirmed save.
    q.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    // Room for the pages a week's or a month's schedules touch in a large file, so that
    // looking at them again does not read them again.
    q.exec(QStringLiteral("PRAGMA cache_size = -16384"));
    if (!q.exec(QStringLiteral("PRAGMA schema_version"))) {
        QString text = q.lastError().text();
        db.close();
        throw DbError(text);
    }
    return db;
}

void Database::createAll(const QString& dataFolder)
{
    QSqlDatabase db = connection(dataFolder, true);
    QSqlQuery q(db);
    for (const TableDef& t : tableDefinitions()) {
        q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
        q.addBindValue(t.sqlName());
        if (!q.exec())
            throw DbError(q.lastError().text());
        if (!q.next())
            createTable(db, t);
    }
}

void Database::close(const QString& dataFolder)
{
    const QString name = connectionName(dataFolder);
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
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

void Database::exec(const QString& dataFolder, const QString& sql)
{
    QSqlQuery q(connection(dataFolder));
    if (!q.exec(sql))
        throw DbError(q.lastError().text());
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
        throw DbError(m_db.lastError().text());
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
        throw DbError(m_db.lastError().text());
    --depth;
    m_open = false;
}

} // namespace rw
