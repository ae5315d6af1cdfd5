#pragma once
// The one SQLite file in a data folder, and the connection every table and query of
// that folder shares (so that several writes can share one transaction).
#include <QSqlDatabase>
#include <QString>

namespace rw {

class Database
{
public:
    // The open connection for this data folder. The file must exist unless create is
    // true. Throws DbError when it cannot be opened.
    static QSqlDatabase connection(const QString& dataFolder, bool create = false);
    // Creates the file and every missing table of Rotawell (used by tests and tools;
    // at start-up the table check does this).
    static void createAll(const QString& dataFolder);
    static QString filePath(const QString& dataFolder);
    static void close(const QString& dataFolder);
    static void closeAll();
    // Runs one SQL statement on the folder's database; throws DbError.
    static void exec(const QString& dataFolder, const QString& sql);
};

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
