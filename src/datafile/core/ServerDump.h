#pragma once
// Backups of agency data that lives on a PostgreSQL server, made and loaded by the
// server's own client programs (Debian's postgresql-client): pg_dump writes a backup in
// its custom format, pg_restore checks one and loads it. They reach the server through
// the same libpq service as the program (PGSERVICEFILE and the user's .pgpass are theirs
// too); no password is passed and none is asked for. They are run with their arguments
// as a list, never through a shell.
#include "database/DbError.h"

#include <QString>
#include <QStringList>

namespace rw {

// The extension of a server's backups, so that they never mix with the file's.
inline constexpr char kServerBackupExtension[] = ".pgdump";

// A client program that failed: text() says why in a sentence, details() is what the
// program wrote on its standard error.
class ServerToolError : public DbError
{
public:
    ServerToolError(const QString& text, const QString& details) : DbError(text), m_details(details) {}
    QString details() const { return m_details; }

private:
    QString m_details;
};

// Where the client program `name` (pg_dump, pg_restore) is: the folder RW_PG_BIN names
// when it is set, else the newest of Debian's /usr/lib/postgresql/<version>/bin (a newer
// one reads older servers), else the PATH. Throws DbError when there is none.
QString postgresTool(const QString& name);

// Writes the data of the server the folder's data lives on to target in pg_dump's custom
// format: owner-only, under a name of its own until pg_dump has succeeded, then renamed
// to target (which must not exist). Throws ServerToolError (or DbError); nothing is left
// behind then.
void dumpServerData(const QString& dataFolder, const QString& target);

// Why `file` is not a whole server backup of Rotawell's data: not an archive pg_restore
// can read (*damaged then says whether it looks like one that was cut short or spoiled,
// not another kind of file), or one without every table of Rotawell, or with a field
// missing or of another type. Empty when it is one. Throws DbError when pg_restore cannot
// be run at all.
QStringList serverBackupProblems(const QString& file, bool* damaged = nullptr);

// Loads the backup into the server's database in place of its tables, in one
// transaction: when anything fails the data is as it was and ServerToolError is thrown.
// It uses no connection of the program's, so it may run on any thread.
void restoreServerData(const QString& dataFolder, const QString& file);

} // namespace rw
