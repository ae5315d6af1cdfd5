#include "database/Database.h"

#include "database/DbError.h"
#include "database/PrivateFiles.h"
#include "database/TableDefs.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QFile>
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
        throw engineError(db, db.lastError());
    QSqlQuery q(db);
    // A power cut must not lose a confirmed save.
    q.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    if (!q.exec(QStringLiteral("PRAGMA schema_version"))) {
        const DbError error = engineError(db, q.lastError());
        q = QSqlQuery();
        db.close();
        throw error;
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
            throw engineError(db, q.lastError());
        const bool found = q.next();
        if (q.lastError().isValid())
            throw engineError(db, q.lastError());
        if (!found)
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
    const QSqlDatabase db = connection(dataFolder);
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw engineError(db, q.lastError());
}

Transaction::Transaction(const QString& dataFolder) : m_db(Database::connection(dataFolder))
{
    if (!m_db.transaction())
        throw engineError(m_db, m_db.lastError());
    m_open = true;
}

Transaction::~Transaction()
{
    if (m_open)
        m_db.rollback();
}

void Transaction::commit()
{
    if (!m_open)
        return;
    if (!m_db.commit())
        throw engineError(m_db, m_db.lastError());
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
    const bool damaged = DbError::isDamageCode(error.nativeErrorCode());
    if (damaged) {
        const QString file = db.databaseName();
        if (!file.isEmpty() && file != QLatin1String(":memory:"))
            Database::markDamaged(QFileInfo(file).absolutePath(), error.text());
    }
    return DbError(error.text(), damaged);
}

QStringList verifyDatabase(const QString& dataFolder)
{
    static QAtomicInteger<int> serial;
    const QString name = QStringLiteral("rw-verify:%1").arg(serial.fetchAndAddRelaxed(1));
    const QString path = Database::filePath(dataFolder);
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("The database %1 does not exist").arg(QDir::toNativeSeparators(path)));
    QStringList problems;
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=3000"));
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (q.exec(QStringLiteral("PRAGMA integrity_check"))) {
                while (q.next()) {
                    // A report may begin with a line naming the schema ("*** in database main ***").
                    for (const QString& line : q.value(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                        if (line != QLatin1String("ok") && !line.startsWith(QLatin1String("***")))
                            problems << line.trimmed();
                }
            }
            const QSqlError error = q.lastError();
            if (error.isValid()) {
                // A file too damaged to be checked is damage too; a lock is not.
                if (DbError::isDamageCode(error.nativeErrorCode()))
                    problems << error.text();
                else
                    failure = error.text();
            }
            q = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!problems.isEmpty())
        Database::markDamaged(dataFolder, problems.first());
    if (!failure.isEmpty() && problems.isEmpty())
        throw DbError(failure);
    return problems;
}

} // namespace rw
