/*
 * Chooses, per data folder, between the local data file and a PostgreSQL server named by a libpq
 * service, and remembers that choice in the folder's server.conf. It also opens server connections
 * and checks the server's version and the rights the program's tables need. The choice lives in
 * one process-wide map keyed by the folder's clean absolute path, and changing it first closes the
 * folder's connections. Service and database names must pass isPlainServiceName before they are
 * used, remembered or written, so they go into connect options and the file unquoted. Catalog
 * lookups bind the table names and throw engineError on failure.
 */
#include "database/ServerConnection.h"

#include "database/DbError.h"
#include "database/Log.h"
#include "database/PrivateFiles.h"
#include "database/TableDefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace rw {

namespace {
QHash<QString, ServerChoice>& serverChoices()
{
    static QHash<QString, ServerChoice> choices;
    return choices;
}
// Two spellings of one folder, such as "data/../data/" and "data", give the same key.
QString folderKey(const QString& folder) { return QDir::cleanPath(QDir(folder).absolutePath()); }
} // namespace

bool isPlainServiceName(const QString& service)
{
    // Only letters, digits, underscore, dot and hyphen, at least one: an empty name fails, and so
    // does "a b" or "x;y".
    static const QRegularExpression plain(QStringLiteral(R"(^[A-Za-z0-9_.\-]+$)"));
    return plain.match(service).hasMatch();
}

void Database::useServer(const QString& dataFolder, const ServerChoice& server)
{
    // An empty database name is allowed; the service name must never be empty.
    if (!isPlainServiceName(server.service) || (!server.database.isEmpty() && !isPlainServiceName(server.database)))
        throw DbError(QStringLiteral("\"%1\" is not a service name").arg(server.service));
    // The folder's open connections are closed before the choice changes, so none stays open on
    // the old one.
    close(dataFolder);
    serverChoices().insert(folderKey(dataFolder), server);
}

void Database::useFile(const QString& dataFolder)
{
    close(dataFolder);
    serverChoices().remove(folderKey(dataFolder));
}

// A folder with no entry gives a default choice, whose empty service means the data file.
ServerChoice Database::serverOf(const QString& dataFolder) { return serverChoices().value(folderKey(dataFolder)); }

QString Database::describe(const QString& dataFolder)
{
    const ServerChoice server = serverOf(dataFolder);
    if (server.service.isEmpty())
        return QDir::toNativeSeparators(filePath(dataFolder));
    if (server.database.isEmpty())
        return QStringLiteral("server %1").arg(server.service);
    return QStringLiteral("server %1, database %2").arg(server.service, server.database);
}

QSqlDatabase openServerConnection(const QString& connectionName, const ServerChoice& server)
{
    // A connection already registered under this name is reused without being opened.
    QSqlDatabase db = QSqlDatabase::contains(connectionName) ? QSqlDatabase::database(connectionName, false)
                                                            : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"),
                                                                                        connectionName);
    // A name registered with another driver is dropped and registered again for QPSQL. The handle
    // is emptied first so that no copy still holds the old connection when it is removed.
    if (db.driverName() != QLatin1String("QPSQL")) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    }
    // The handle is invalid when the QPSQL driver cannot be loaded.
    if (!db.isValid())
        throw DbError(QStringLiteral("The PostgreSQL driver of Qt (package libqt6sql6-psql) is not installed"));
    // Both are plain names (see useServer), so they cannot add settings of their own.
    db.setDatabaseName(server.database);
    // For example, service agency gives
    // "service=agency;application_name=Rotawell;connect_timeout=10".
    db.setConnectOptions(QStringLiteral("service=") + server.service +
                         QStringLiteral(";application_name=Rotawell;connect_timeout=10"));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        qCWarning(lcDatabase).noquote() << "the server" << server.service << "cannot be reached:" << error.text();
        throw DbError(error.text());
    }
    QSqlQuery q(db);
    // Rotawell's tables live in the database's own schema; notices are not errors.
    if (!q.exec(QStringLiteral("SET client_min_messages = warning"))) {
        const QSqlError error = q.lastError();
        db.close();
        throw DbError(error.text());
    }
    return db;
}

// ---- the choice remembered ------------------------------------------------------------

QString rememberedServerPath(const QString& dataFolder) { return QDir(dataFolder).filePath(QStringLiteral("server.conf")); }

// No file gives an empty choice and no message. An unreadable or invalid file gives an empty
// choice with a message saying why.
RememberedServer rememberedServer(const QString& dataFolder)
{
    const QString path = rememberedServerPath(dataFolder);
    if (!QFileInfo::exists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {{}, QStringLiteral("%1 cannot be read").arg(QDir::toNativeSeparators(path))};
    // Read here rather than through QSettings, whose cache of the file may outlive a change.
    ServerChoice choice;
    QString section;
    // Blank lines and lines starting with # or ; are skipped, and a [ line starts a section. Only
    // key=value lines under exactly [Server] count, keys are matched with their case, and a later
    // line overrides an earlier one.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            section = line;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (section != QLatin1String("[Server]") || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Service"))
            choice.service = value;
        else if (key == QLatin1String("Database"))
            choice.database = value;
    }
    // A file with no Service line leaves the service empty and so gets the message.
    if (!isPlainServiceName(choice.service) || (!choice.database.isEmpty() && !isPlainServiceName(choice.database)))
        return {{}, QStringLiteral("%1 names no service, or one that is not a plain name")
                        .arg(QDir::toNativeSeparators(path))};
    return {choice, QString()};
}

// The names are checked before anything is written, and the folder and file are made through the
// private-file helpers.
void rememberServer(const QString& dataFolder, const ServerChoice& server)
{
    if (!isPlainServiceName(server.service) || (!server.database.isEmpty() && !isPlainServiceName(server.database)))
        throw DbError(QStringLiteral("\"%1\" is not a service name").arg(server.service));
    // Plain names need no quoting in the file.
    const QByteArray text = "# The PostgreSQL server this folder's agency data lives on, by libpq service name\n"
                            "# (pg_service.conf). Without this file Rotawell works on the data file here.\n"
                            "[Server]\nService=" +
                            server.service.toUtf8() + "\nDatabase=" + server.database.toUtf8() + '\n';
    const QString path = rememberedServerPath(dataFolder);
    if (!makePrivateFolder(dataFolder) || !writePrivateFile(path, text))
        throw DbError(QStringLiteral("%1 cannot be written").arg(QDir::toNativeSeparators(path)));
}

// A missing file is not an error; only a failed removal throws.
void forgetServer(const QString& dataFolder)
{
    const QString path = rememberedServerPath(dataFolder);
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw DbError(QStringLiteral("%1 cannot be removed").arg(QDir::toNativeSeparators(path)));
}

// ---- what is checked of a server ---------------------------------------------------------

ServerVersionFit serverVersionFit(int versionNumber)
{
    // A version below kOldestServerVersion is too old. One whose major number, the version divided
    // by 10000, is above kNewestTestedServerMajor is newer than tested; 160004 has major 16.
    if (versionNumber < kOldestServerVersion)
        return ServerVersionFit::TooOld;
    if (versionNumber / 10000 > kNewestTestedServerMajor)
        return ServerVersionFit::Newer;
    return ServerVersionFit::Supported;
}

// For example, 160004 gives 16.4.
QString serverVersionText(int versionNumber)
{
    // From 10 on the number is major * 10000 + minor; before, major.minor * 100 + patch.
    if (versionNumber >= 100000)
        return QStringLiteral("%1.%2").arg(versionNumber / 10000).arg(versionNumber % 10000);
    // For example, 90624 gives 9.6.24.
    return QStringLiteral("%1.%2.%3").arg(versionNumber / 10000).arg(versionNumber / 100 % 100).arg(versionNumber % 100);
}

namespace {
// Prepares a forward-only query, binds the values in order and runs it, returning it before its
// first row.
QSqlQuery catalogQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw engineError(db, q.lastError());
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw engineError(db, q.lastError());
    return q;
}
} // namespace

// No row is treated as an engine error and thrown.
int serverVersionNumber(const QSqlDatabase& db)
{
    QSqlQuery q = catalogQuery(db, QStringLiteral("SELECT current_setting('server_version_num')::integer"));
    if (!q.next())
        throw engineError(db, q.lastError());
    return q.value(0).toInt();
}

QStringList missingServerRights(const QSqlDatabase& db)
{
    QStringList lines;
    QStringList missingTables;
    // Names are lowercased to match how PostgreSQL stores unquoted names. Each one is looked up
    // among ordinary and partitioned tables of the current schema.
    for (const TableDef& t : allTableDefinitions()) {
        const QString name = t.sqlName().toLower();
        // The names are bound, never written into the statement.
        QSqlQuery q = catalogQuery(
            db,
            QStringLiteral("SELECT has_table_privilege(c.oid, 'SELECT'), has_table_privilege(c.oid, 'INSERT'), "
                           "has_table_privilege(c.oid, 'UPDATE'), has_table_privilege(c.oid, 'DELETE') "
                           "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE n.nspname = current_schema() AND c.relname = ? AND c.relkind IN ('r', 'p')"),
            {name});
        // A table that is missing skips the rights checks and is later checked against the
        // schema's CREATE right.
        if (!q.next()) {
            missingTables << name;
            continue;
        }
        QStringList lacking;
        // The order matches the four result columns.
        const char* rights[] = {"SELECT", "INSERT", "UPDATE", "DELETE"};
        for (int i = 0; i < 4; ++i)
            if (!q.value(i).toBool())
                lacking << QString::fromLatin1(rights[i]);
        if (!lacking.isEmpty())
            lines << QStringLiteral("%1: %2").arg(name, lacking.join(QStringLiteral(", ")));
        // The numbering of its keys or rows, which an import or a copy moves on.
        QSqlQuery s = catalogQuery(
            db,
            QStringLiteral("SELECT has_sequence_privilege(s.oid, 'USAGE'), has_sequence_privilege(s.oid, 'UPDATE') "
                           "FROM pg_catalog.pg_depend d "
                           "JOIN pg_catalog.pg_class s ON s.oid = d.objid AND s.relkind = 'S' "
                           "JOIN pg_catalog.pg_class t ON t.oid = d.refobjid "
                           "JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace "
                           "WHERE d.classid = 'pg_catalog.pg_class'::regclass "
                           "AND d.refclassid = 'pg_catalog.pg_class'::regclass "
                           "AND n.nspname = current_schema() AND t.relname = ?"),
            {name});
        QStringList sequence;
        // The table may own several sequences; each missing right is listed once for all of them.
        while (s.next()) {
            if (!s.value(0).toBool() && !sequence.contains(QLatin1String("USAGE")))
                sequence << QStringLiteral("USAGE");
            if (!s.value(1).toBool() && !sequence.contains(QLatin1String("UPDATE")))
                sequence << QStringLiteral("UPDATE");
        }
        if (!sequence.isEmpty())
            lines << QStringLiteral("%1 (its numbering): %2").arg(name, sequence.join(QStringLiteral(", ")));
    }
    // current_schema() is null when the search path names no schema, which reads as an empty
    // string here; coalesce keeps the CREATE check false rather than null.
    if (!missingTables.isEmpty()) {
        QSqlQuery q = catalogQuery(
            db, QStringLiteral("SELECT current_schema(), coalesce(has_schema_privilege(current_schema(), 'CREATE'), false)"));
        if (!q.next())
            throw engineError(db, q.lastError());
        const QString schema = q.value(0).toString();
        if (schema.isEmpty())
            lines << QStringLiteral("no schema to make the missing tables in (%1): the search_path names none")
                         .arg(missingTables.join(QStringLiteral(", ")));
        else if (!q.value(1).toBool())
            lines << QStringLiteral("schema %1: CREATE (to make %2)").arg(schema, missingTables.join(QStringLiteral(", ")));
    }
    // An empty list means every table exists or can be made, with every right it needs.
    return lines;
}

} // namespace rw
