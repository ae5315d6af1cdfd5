#pragma once
// The connection to an agency's PostgreSQL server, by libpq service name, the choice of
// server remembered for a working folder, and what Rotawell checks of a server before it
// works on it (its version, and the rights of the role it connects as).
#include "database/Database.h"

#include <QSqlDatabase>
#include <QStringList>

namespace rw {

// Opens (or opens again) the named Qt connection on the server. Throws DbError with
// libpq's reason when it cannot be reached.
QSqlDatabase openServerConnection(const QString& connectionName, const ServerChoice& server);

// Whether a service name is only a name (libpq would read spaces or '=' as more).
bool isPlainServiceName(const QString& service);

// The server chosen for a data folder is kept in a small file in it (server.conf): the
// service's name and, when given, the database's; never a password, which lives in the
// user's ~/.pgpass. Without the file the folder's data is its data file.
QString rememberedServerPath(const QString& dataFolder);
struct RememberedServer
{
    ServerChoice choice; // an empty service: the data file
    QString problem;     // the file is there but names no usable server: why
};
RememberedServer rememberedServer(const QString& dataFolder);
// Throws DbError when the choice is no plain name or the file cannot be written.
void rememberServer(const QString& dataFolder, const ServerChoice& server);
// Back to the data file. Throws DbError when the file cannot be removed.
void forgetServer(const QString& dataFolder);

// The versions of PostgreSQL Rotawell works with: older ones lack what its statements
// use; newer ones work, but a backup needs a pg_dump at least as new as the server.
inline constexpr int kOldestServerVersion = 120000;
inline constexpr int kNewestTestedServerMajor = 17;
enum class ServerVersionFit { Supported, TooOld, Newer };
ServerVersionFit serverVersionFit(int versionNumber);
// "15.4" for 150004, "9.6.24" for 90624.
QString serverVersionText(int versionNumber);
// server_version_num of the connection's server. Throws DbError.
int serverVersionNumber(const QSqlDatabase& db);

// The rights Rotawell needs on the server that the connection's role lacks, a line per
// table ("appointment: INSERT, DELETE"), read from the catalog: reading and writing its
// tables, moving their numbering on (after keys given in an import or a copy), and
// making the tables that are missing. Empty when it has them all. Throws DbError.
QStringList missingServerRights(const QSqlDatabase& db);

} // namespace rw
