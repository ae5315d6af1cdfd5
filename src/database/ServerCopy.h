#pragma once
// An agency's data file copied to an empty database on a PostgreSQL server in one step:
// every table of Rotawell's, with its keys as they are, in one transaction, so that the
// server holds all of it or none. Used when an agency moves its data to a server; the
// file itself is left as it was.
#include "database/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace rw {

struct ServerCopyReport
{
    struct Table
    {
        QString fileName; // as the program names the table ("appointment.DB")
        qint64 rows = 0;
    };
    QList<Table> tables; // every table of Rotawell's, in the order of their definitions
    // When the server's database already holds Rotawell's data: the tables with rows
    // there. Nothing was copied then.
    QStringList refusedFor;
    bool copied() const { return refusedFor.isEmpty(); }
};

// The rows of Rotawell's tables in the folder's data file, all told; 0 when there is no
// file. Reads through a connection of its own. Throws DbError.
qint64 rowsInDataFile(const QString& dataFolder);

// Rotawell's tables on the connection's server that hold rows. Throws DbError.
QStringList serverTablesWithRows(const QSqlDatabase& server);

// Copies the folder's data file to the server's database through connections of its own
// (so that it may run off the window's thread). Missing tables are made; the engine's
// numbering of keys is moved beyond the keys copied. Refuses a database that holds
// Rotawell's data already (see refusedFor). Throws DbError, nothing copied then.
ServerCopyReport copyDataFileToServer(const QString& dataFolder, const ServerChoice& server);

} // namespace rw
