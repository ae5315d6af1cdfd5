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
    if (!q.exec(QStringLiteral("SET client_min_messages = warning"))) {
        const QSqlError error = q.lastError();
        db.close();
        throw DbError(error.text());
    }
    return db;
}

} // namespace rw
