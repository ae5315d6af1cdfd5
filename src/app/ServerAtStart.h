#pragma once
// At start, before the tables are checked: the working folder's data is pointed at the
// server remembered for it (or the one the command line names, which is remembered), and
// that server is tried: reached, of a version Rotawell works with, and with the rights
// Rotawell needs for the role it connects as. When it fails, the user is told why and
// may work on the folder's data file this time instead, or end.
#include "database/Database.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace rw {

// given: the command line's choice (an empty service: the data file). False when the
// program is to end (asked of it through rw::Program).
bool openChosenData(const QString& workingFolder, const std::optional<ServerChoice>& given);

// What stands in the way of working on the connection's server (its version, the rights
// its role lacks), as the user is told it; empty when nothing does. A newer server than
// those tested is no obstacle: newerWarning then says what to know. Throws DbError.
struct ServerFitness
{
    QString obstacle;
    QString newerWarning;
};
ServerFitness checkServer(const QSqlDatabase& db, const ServerChoice& server);
// The same from the server's version number (server_version_num) and the rights its
// role lacks (see missingServerRights()).
ServerFitness serverFitness(const ServerChoice& server, int version, const QStringList& missingRights);

} // namespace rw
