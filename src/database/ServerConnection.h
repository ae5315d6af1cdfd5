#pragma once
// The connection to an agency's PostgreSQL server, by libpq service name.
#include "database/Database.h"

#include <QSqlDatabase>

namespace rw {

// Opens (or opens again) the named Qt connection on the server. Throws DbError with
// libpq's reason when it cannot be reached.
QSqlDatabase openServerConnection(const QString& connectionName, const ServerChoice& server);

// Whether a service name is only a name (libpq would read spaces or '=' as more).
bool isPlainServiceName(const QString& service);

} // namespace rw
