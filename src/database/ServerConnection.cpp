#include "database/ServerConnection.h"

#include "database/DbError.h"
#include "database/Log.h"

#include <QDir>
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
QString folderKey(const QString& folder) { return QDir::cleanPath(QDir(folder).absolutePath()); }
} // namespace

bool isPlainServiceName(const QString& service)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[A-Za-z0-9_.\-]+$)"));
    return plain.match(service).hasMatch();
}

void Database::useServer(const QString& dataFolder, const ServerChoice& server)
{
    if (!isPlainServiceName(server.service) || (!server.database.isEmpty() && !isPlainServiceName(server.database)))
        throw DbError(QStringLiteral("\"%1\" is not a service name").arg(server.service));
    close(dataFolder);
    serverChoices().insert(folderKey(dataFolder), server);
}

void Database::useFile(const QString& dataFolder)
{
    close(dataFolder);
    serverChoices().remove(folderKey(dataFolder));
}

ServerChoice Database::serverOf(const QString& dataFolder) { return serverChoices().value(folderKey(dataFolder)); }

QString Database::describe(const QString& dataFolder)
{
    const ServerChoice server = serverOf(dataFolder);
    if (server.service.isEmpty())
        return QDir::toNativeSeparators(filePath(dataFolder));
    return QStringLiteral("server %1").arg(server.service);
}

QSqlDatabase openServerConnection(const QString& connectionName, const ServerChoice& server)
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName) ? QSqlDatabase::database(connectionName, false)
                                                            : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"),
                                                                                        connectionName);
    if (db.driverName() != QLatin1String("QPSQL")) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    }
    if (!db.isValid())
        throw DbError(QStringLiteral("The PostgreSQL driver of Qt (package libqt6sql6-psql) is not installed"));
    // Both are plain names (see useServer), so they cannot add settings of their own.
    db.setDatabaseName(server.database);
    db.setConnectOptions(QStringLiteral("service=") + server.service +
                         QStringLiteral(";application_name=Rotawell;connect_timeout=10"));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        qCWarning(lcDatabase).noquote() << "the server" << server.service << "cannot be reached:" << error.text();
        throw DbError(error.text());
    }
    QSqlQuery q(db);
    // Rotawell's tables live in the database's own schema; notices are not errors.
    // Its reads are short walks of an index over data the server holds in memory: its
    // planner is told that a page reached through an index costs little more than one
    // read in turn, and that helper processes do not pay for a read of milliseconds.
    // Without that, at a million visits it reads every link of every visit to join a
    // month's visits to theirs (a second, where the index takes a tenth of one).
    if (!q.exec(QStringLiteral("SET client_min_messages = warning; SET random_page_cost = 1.1; "
                               "SET max_parallel_workers_per_gather = 0"))) {
        const QSqlError error = q.lastError();
        db.close();
        throw DbError(error.text());
    }
    return db;
}

} // namespace rw
