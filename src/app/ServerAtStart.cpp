/*
 * Decides at start whether the working folder's data is opened on a PostgreSQL server or on the
 * folder's data file. openChosenData first stores any command-line choice, then reads the
 * remembered one, connects, and calls checkServer, which passes the version number and missing
 * rights to serverFitness to get an obstacle or a warning text. Every failure on that path goes to
 * offerDataFile, which either moves this run onto the data file or asks the program to end. The
 * function returns false only after an end has been requested.
 */
#include "app/ServerAtStart.h"

#include "app/Log.h"
#include "app/Program.h"
#include "database/DbError.h"
#include "database/ServerConnection.h"
#include "database/Shared.h"
#include "platform/MessageService.h"

#include <QObject>

namespace rw {

namespace {
// Gives the service alone, or the service with the database in brackets when one is set: service
// "svc" with database "db1" reads "svc (database db1)".
QString named(const ServerChoice& server)
{
    return server.database.isEmpty() ? server.service
                                     : QObject::tr("%1 (database %2)").arg(server.service, server.database);
}

// The user works on the folder's data file this time, or Rotawell ends.
bool offerDataFile(const QString& dataFolder, const QString& problem)
{
    ShownMessage m;
    m.type = MsgType::Error;
    m.text = problem + QStringLiteral("\n\n") +
             QObject::tr("Work on the data file in this folder instead, this time? Rotawell tries the server again "
                         "at its next start. No ends Rotawell.");
    m.buttons = {MsgButton::Yes, MsgButton::No};
    // No is the default button, so confirming without choosing ends the program rather than moving
    // the run onto the file.
    m.defaultButton = MsgButton::No;
    if (Messages::ask(m) == MsgButton::Yes) {
        // Only this run is switched: nothing is forgotten for the folder, so the remembered server
        // is tried again at the next start, as the message says.
        Database::useFile(dataFolder);
        qCInfo(lcApp) << "working on the data file this time instead of the server";
        return true;
    }
    // End code 1 marks a failed start, and false tells openChosenData's caller to stop.
    Program::requestEnd(1);
    return false;
}
} // namespace

ServerFitness serverFitness(const ServerChoice& server, int version, const QStringList& missingRights)
{
    ServerFitness fitness;
    // Versions are server_version_num values, whose major version is the number divided by 10000:
    // 160002 gives 16.
    const QString oldest = QString::number(kOldestServerVersion / 10000);
    const QString newest = QString::number(kNewestTestedServerMajor);
    switch (serverVersionFit(version)) {
    case ServerVersionFit::TooOld:
        fitness.obstacle = QObject::tr("The server %1 runs PostgreSQL %2, which is older than Rotawell works with: it "
                                       "needs PostgreSQL %3 or newer.")
                               .arg(named(server), serverVersionText(version), oldest);
        // A too-old server returns at once, with no rights list and no newer warning.
        return fitness;
    case ServerVersionFit::Newer:
        fitness.newerWarning =
            QObject::tr("The server %1 runs PostgreSQL %2, newer than the versions Rotawell is tested with (%3 to %4). "
                        "Rotawell works on it, but its backups need a pg_dump as new as the server (PostgreSQL %5's "
                        "client programs).")
                .arg(named(server), serverVersionText(version), oldest, newest, QString::number(version / 10000));
        // A newer server is no obstacle, and its warning can sit beside a rights obstacle set
        // below.
        break;
    case ServerVersionFit::Supported:
        break;
    }
    // Missing rights set the obstacle even for a newer server, so both texts can be filled;
    // openChosenData then shows only the obstacle.
    if (!missingRights.isEmpty())
        fitness.obstacle = QObject::tr("The role Rotawell connects as on the server %1 lacks rights that Rotawell "
                                       "needs:")
                               .arg(named(server)) +
                           QStringLiteral("\n") + missingRights.join(QLatin1Char('\n'));
    return fitness;
}

ServerFitness checkServer(const QSqlDatabase& db, const ServerChoice& server)
{
    const int version = serverVersionNumber(db);
    // An older server is not asked about rights: its catalog may differ.
    if (serverVersionFit(version) == ServerVersionFit::TooOld)
        return serverFitness(server, version, {});
    return serverFitness(server, version, missingServerRights(db));
}

bool openChosenData(const QString& workingFolder, const std::optional<ServerChoice>& given)
{
    const QString data = dataFolderOf(workingFolder);
    if (given) {
        try {
            // A command-line choice is stored first so that rememberedServer below reads it back;
            // an empty service forgets any server and selects the file.
            if (given->service.isEmpty()) {
                forgetServer(data);
                Database::useFile(data);
            } else {
                rememberServer(data, *given);
            }
        } catch (const DbError& e) {
            Messages::error(QObject::tr("Rotawell could not remember the choice of data for this folder: %1")
                                .arg(e.text()));
            // If storing the choice fails, the program ends rather than running on an unrecorded
            // choice.
            Program::requestEnd(1);
            return false;
        }
    }
    const RememberedServer remembered = rememberedServer(data);
    // A remembered choice that carries a problem is not tried; the user is offered the file
    // instead.
    if (!remembered.problem.isEmpty())
        return offerDataFile(data, QObject::tr("The server chosen for this folder cannot be used: %1.")
                                       .arg(remembered.problem));
    const ServerChoice server = remembered.choice;
    // Nothing remembered: the data file, unless this process was pointed elsewhere.
    if (server.service.isEmpty())
        return true;
    QSqlDatabase db;
    try {
        // A failure to reach the server or to connect goes to the file offer, with the server's
        // message trimmed of surrounding whitespace.
        Database::useServer(data, server);
        db = Database::connection(data);
    } catch (const DbError& e) {
        return offerDataFile(data, QObject::tr("Rotawell cannot reach the agency's data on the server %1: %2")
                                       .arg(named(server), e.text().trimmed()));
    }
    ServerFitness fitness;
    try {
        fitness = checkServer(db, server);
    } catch (const DbError& e) {
        // A catalog that cannot be read after connecting counts as an obstacle, so a reachable but
        // unreadable server is not used.
        fitness.obstacle = QObject::tr("Rotawell cannot read the catalog of the server %1: %2")
                               .arg(named(server), e.text().trimmed());
    }
    if (!fitness.obstacle.isEmpty())
        return offerDataFile(data, fitness.obstacle);
    // The warning appears only when there is no obstacle, and it does not stop the start.
    if (!fitness.newerWarning.isEmpty())
        Messages::warning(fitness.newerWarning);
    qCInfo(lcApp) << "working on the server" << server.service;
    return true;
}

} // namespace rw
