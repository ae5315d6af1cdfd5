#pragma once
// The one SQLite file in a data folder, and the connection every table and query of
// that folder shares (so that several writes can share one transaction).
#include "database/DbError.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QSqlError;
class QSqlQuery;

namespace rw {

// A PostgreSQL database by libpq service name (pg_service.conf): host, port, database,
// user and TLS mode live there, a password in the user's ~/.pgpass. database, when given,
// names another database than the service's on the same server.
struct ServerChoice
{
    QString service;
    QString database;
    bool operator==(const ServerChoice&) const = default;
};

class Database
{
public:
    // The folder's data lives on a server instead of in its file, from the next
    // connection on (an open one is closed). Throws DbError for a service name that
    // libpq could read as more than a name.
    static void useServer(const QString& dataFolder, const ServerChoice& server);
    static void useFile(const QString& dataFolder);
    // The server the folder's data lives on; an empty service when it is the file.
    static ServerChoice serverOf(const QString& dataFolder);
    // Whether the folder's data lives on a server rather than in its file.
    static bool onServer(const QString& dataFolder) { return !serverOf(dataFolder).service.isEmpty(); }
    // What the title bar and About box show: the service's name, or the file's path.
    static QString describe(const QString& dataFolder);

    // The open connection for this data folder. The file must exist unless create is
    // true. A server's connection found lost is opened again. Throws DbError when it
    // cannot be opened.
    static QSqlDatabase connection(const QString& dataFolder, bool create = false);
    // The folder's connection as it is, neither opened nor opened again (invalid when
    // there is none): for reporting a failure on it.
    static QSqlDatabase connectionAsIs(const QString& dataFolder);
    // Creates the file and every missing table of Rotawell (used by tests and tools;
    // at start-up the table check does this).
    static void createAll(const QString& dataFolder);
    static QString filePath(const QString& dataFolder);
    static void close(const QString& dataFolder);
    static void closeAll();
    // Runs one SQL statement on the folder's database; throws DbError.
    static void exec(const QString& dataFolder, const QString& sql);
    // A statement prepared once on this connection and kept until the connection is
    // closed: for writes that are run and finished at once. Throws DbError.
    static QSqlQuery& statement(const QSqlDatabase& db, const QString& sql);
    // Which opening of its connection db is: a statement prepared on an earlier one
    // must be prepared again (a server's connection is opened again after it was lost).
    static int opening(const QSqlDatabase& db);

    // The note left in the data folder when the engine reported damage, so that the
    // next start checks and repairs every table (it is made owner-only; it holds the
    // engine's text and the time). Marking never throws: it returns whether the note
    // was written.
    static bool markDamaged(const QString& dataFolder, const QString& reason = QString());
    static bool damageMarked(const QString& dataFolder);
    static void clearDamageMark(const QString& dataFolder);
    static QString damageMarkPath(const QString& dataFolder);
};

// The DbError for a failure the engine reported on a connection. When the engine says
// the file is damaged, the error says so and the damage is marked for the next start.
DbError engineError(const QSqlDatabase& db, const QSqlError& error);

// Checks every page of the folder's database (the engine's integrity check) through a
// connection of its own, so that it may run on a background thread or process while the
// program works: it reads the file in place, one state of it, and saves do not wait for
// it (see Database.cpp). Returns the problems the engine reports, none when the file is
// whole; when there are any, damage is marked for the next start. Throws DbError (not
// damaged) when the check could not run at all, for example while another program holds
// the file locked.
QStringList verifyDatabase(const QString& dataFolder);

// A consistent copy of the folder's database, taken while the program works: the
// engine's online backup through a connection of its own, so that only what is committed
// is copied (a save in progress is not). Written as a new owner-only file at target (an
// existing file is never replaced) and on the disk before it returns. Throws DbError;
// nothing is left at target then.
void backupDatabase(const QString& dataFolder, const QString& target);

// Groups writes that belong together. Rolls back unless commit() was called. One opened
// while another is open on the same folder joins it: the outer one decides.
class Transaction
{
public:
    explicit Transaction(const QString& dataFolder);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace rw
