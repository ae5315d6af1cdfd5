#include "database/ServerCopy.h"

#include "database/DbError.h"
#include "database/Engine.h"
#include "database/Log.h"
#include "database/ServerConnection.h"
#include "database/TableDefs.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace rw {

namespace {
QString uniqueName(const char* what)
{
    static QAtomicInt made;
    return QStringLiteral("rw-copy:%1:%2").arg(QLatin1String(what)).arg(made.fetchAndAddRelaxed(1));
}

// The folder's data file, read only, on a connection of its own; removed with the guard.
QSqlDatabase openDataFile(const QString& dataFolder, const QString& name)
{
    const QString path = Database::filePath(dataFolder);
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("There is no data file %1").arg(QDir::toNativeSeparators(path)));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=3000"));
    if (!db.open())
        throw engineError(db, db.lastError());
    return db;
}

void removeConnection(const QString& name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void run(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw engineError(db, q.lastError());
}

qint64 count(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM ") + quotedIdentifier(table)) || !q.next())
        throw engineError(db, q.lastError());
    return q.value(0).toLongLong();
}

// The fields of the table's definition that the file's table has (a file made by an
// older Rotawell may lack some; they start empty on the server).
QStringList fieldsInFile(const QSqlDatabase& file, const TableDef& t)
{
    QSqlQuery q(file);
    if (!q.exec(QStringLiteral("PRAGMA table_info(") + quotedIdentifier(t.sqlName()) + QLatin1Char(')')))
        throw engineError(file, q.lastError());
    QSet<QString> present;
    while (q.next())
        present.insert(q.value(1).toString().toLower());
    QStringList fields;
    for (const FieldDef& f : t.fields)
        if (present.contains(f.name.toLower()))
            fields << f.name;
    return fields;
}

// Many rows to one INSERT: the server is reached once per batch, not once per row. The
// driver's binding grows faster than the values bound, so a batch holds about a
// thousand values (measured: at 20,000 a batch the copy took four times as long).
qint64 copyRows(const QSqlDatabase& file, const QSqlDatabase& server, const TableDef& t, const QStringList& fields)
{
    QStringList names;
    for (const QString& f : fields)
        names << quotedIdentifier(f);
    QSqlQuery read(file);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                   quotedIdentifier(t.sqlName()) + QStringLiteral(" ORDER BY rowid")))
        throw engineError(file, read.lastError());
    const int perBatch = std::max(1, std::min(500, 1000 / int(fields.size())));
    const QString rowMarks =
        QStringLiteral("(") + QStringList(fields.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString head = serverEngine().statementText(QStringLiteral("INSERT INTO ") + quotedIdentifier(t.sqlName()) +
                                                      QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                                                      QStringLiteral(") VALUES "));
    QSqlQuery full(server);
    bool fullPrepared = false;
    QVariantList values;
    qint64 rows = 0;
    const auto write = [&](int batchRows) {
        QSqlQuery partial(server);
        const bool whole = batchRows == perBatch;
        if (whole && !fullPrepared) {
            if (!full.prepare(head + QStringList(perBatch, rowMarks).join(QStringLiteral(", "))))
                throw engineError(server, full.lastError());
            fullPrepared = true;
        } else if (!whole && !partial.prepare(head + QStringList(batchRows, rowMarks).join(QStringLiteral(", ")))) {
            throw engineError(server, partial.lastError());
        }
        QSqlQuery& q = whole ? full : partial;
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            throw engineError(server, q.lastError());
        values.clear();
    };
    int inBatch = 0;
    while (read.next()) {
        for (int i = 0; i < fields.size(); ++i)
            values << read.value(i);
        ++rows;
        if (++inBatch == perBatch) {
            write(inBatch);
            inBatch = 0;
        }
    }
    if (read.lastError().isValid())
        throw engineError(file, read.lastError());
    if (inBatch > 0)
        write(inBatch);
    return rows;
}
} // namespace

qint64 rowsInDataFile(const QString& dataFolder)
{
    if (!QFileInfo::exists(Database::filePath(dataFolder)))
        return 0;
    const QString name = uniqueName("count");
    const auto removed = qScopeGuard([&] { removeConnection(name); });
    const QSqlDatabase file = openDataFile(dataFolder, name);
    qint64 rows = 0;
    for (const TableDef& t : allTableDefinitions())
        if (sqliteEngine().hasTable(file, t.sqlName()))
            rows += count(file, t.sqlName());
    return rows;
}

QStringList serverTablesWithRows(const QSqlDatabase& server)
{
    QStringList found;
    const Engine& engine = engineOf(server);
    for (const TableDef& t : allTableDefinitions()) {
        if (!engine.hasTable(server, t.sqlName()))
            continue;
        QSqlQuery q(server);
        if (!q.exec(engine.statementText(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + quotedIdentifier(t.sqlName()) +
                                         QLatin1Char(')'))) ||
            !q.next())
            throw engineError(server, q.lastError());
        if (q.value(0).toBool())
            found << t.sqlName();
    }
    return found;
}

ServerCopyReport copyDataFileToServer(const QString& dataFolder, const ServerChoice& server)
{
    const QString fileName = uniqueName("file");
    const QString serverName = uniqueName("server");
    const auto removed = qScopeGuard([&] {
        removeConnection(fileName);
        removeConnection(serverName);
    });
    const QSqlDatabase file = openDataFile(dataFolder, fileName);
    QSqlDatabase target = openServerConnection(serverName, server);
    const Engine& engine = serverEngine();

    ServerCopyReport report;
    // The file is read as one state of it, while the program may go on saving.
    run(file, QStringLiteral("BEGIN"));
    if (!target.transaction())
        throw engineError(target, target.lastError());
    bool committed = false;
    const auto ended = qScopeGuard([&] {
        if (!committed)
            target.rollback();
        QSqlQuery(file).exec(QStringLiteral("ROLLBACK"));
    });
    // Another desk may be copying too: the first to hold the lock copies, the other finds
    // the data there.
    run(target, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('rotawell copy'))"));
    report.refusedFor = serverTablesWithRows(target);
    if (!report.refusedFor.isEmpty())
        return report;

    const QList<TableDef>& tables = allTableDefinitions();
    const bool missing =
        std::any_of(tables.cbegin(), tables.cend(), [&](const TableDef& t) { return !engine.hasTable(target, t.sqlName()); });
    if (missing)
        for (const QString& sql : engine.prepareDatabaseSql())
            run(target, sql);
    for (const TableDef& t : tables) {
        // A table made here gets its indexes once its rows are in: made whole at once,
        // rather than kept up row by row.
        const bool made = !engine.hasTable(target, t.sqlName());
        if (made)
            for (const QString& sql : engine.createTableSql(t, t.sqlName()))
                run(target, sql);
        ServerCopyReport::Table copied{t.fileName, 0};
        if (sqliteEngine().hasTable(file, t.sqlName())) {
            const QStringList fields = fieldsInFile(file, t);
            if (!fields.isEmpty())
                copied.rows = copyRows(file, target, t, fields);
        }
        if (made)
            for (const QString& sql : engine.createIndexSql(t))
                run(target, sql);
        // The next key the server hands out lies beyond the keys copied.
        if (copied.rows > 0)
            for (const QString& sql : engine.afterKeysGiven(t))
                run(target, sql);
        report.tables << copied;
    }
    if (!target.commit())
        throw engineError(target, target.lastError());
    committed = true;
    qCInfo(lcDatabase).noquote() << "the data file was copied to the server" << server.service;
    return report;
}

} // namespace rw
