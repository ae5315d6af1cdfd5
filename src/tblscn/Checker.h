#pragma once
// The check itself: verifies each registered table in the data folder's database against
// its definition and creates, restructures or (after asking) repairs it.
//
// How the verify step stays cheap: on a database that was closed cleanly it reads only
// the file header, the schema and, for each table and each of its indexes, the first and
// last entry (a walk down the tree, not a scan), so its cost does not grow with the data.
// A rollback journal or write-ahead log left beside the database (the last program that
// wrote to it did not close cleanly) costs what reading it costs: what its replay will
// change is kept first, and the whole file is then due for the check the program runs
// beside the user's work (see rw::WholeFileCheck). A rollback journal is checked at once
// with SQLite's quick check (see rw::replayUnfinishedChange). A full check of every
// page (SQLite's integrity check of the table and its indexes, and a read of every
// row) runs for all tables when there is damage:
//   - the quick check after a rollback journal was replayed found some;
//   - a file shorter than its header says, or not a whole number of pages;
//   - the data folder holds the note that the program met damage while running (or
//     that the background verify found some), see rw::Database::markDamaged;
// and for the current and every later table once the engine reports damage while
// reading the schema, the first/last entries or while restructuring. The full check
// finds keys held twice as well (a unique index with a repeated entry): the table is
// then rebuilt, keeping the first row of each key. The note is removed once a run has
// found nothing wrong or mended all it found, and left when the run ends early.
//
// Before it changes an existing table it saves a copy of the database file beside it,
// named with the date and time; it is made with no connection open, once per run, and
// readable by its owner only. A repair's last action names that copy and says how many
// rows were kept; rows it could read but not keep (a key another row has) stay there.
//
// A journal or write-ahead log left beside the file is never replayed before what it
// will change is kept (rotawell-<time>.sqlite-journal or -wal, and -pages; see
// rw::KeptPages). When the user answers No to a repair, the run's copy and those pages
// are put back: the file and its journal are as they were before the run.
#include "database/TableDefs.h"
#include "tblscn/TblScnApi.h"

#include <QList>
#include <QString>
#include <functional>

struct sqlite3;

namespace rw::tablescan {

struct Registration
{
    TblScnDefinitionRoutine routine = nullptr;
    QString fileName;
};

class Checker
{
public:
    using Define = std::function<rw::TableDef(const Registration&)>;
    Checker(QString folder, TblScnStatusCallback callback, QList<Registration> tables, Define define);
    ~Checker();
    // Runs the whole check; returns the error text (empty when all is in order).
    QString run();

private:
    struct SchemaRow
    {
        QString type, name, table, sql;
        qint64 rootPage = 0;
    };
    struct Damage
    {
        bool found = false;
        bool indexOnly = false;
        QStringList indexes; // stored names of the damaged indexes
        QString summary;
        bool repeatedKeys = false; // a unique index holds a key twice
    };
    struct Stop
    {
    };
    struct EngineError
    {
        int rc;
        QString text;
    };

    bool status(int code, const QString& action);
    void sendOrStop(int code, const QString& action);
    void prepare();
    void open();
    void close();
    void readSchema();
    void replayLeftovers();
    const SchemaRow* findTable(const QString& name) const;
    QList<SchemaRow> indexesOf(const QString& table) const;
    void checkTable(const rw::TableDef& def);
    void createTable(const rw::TableDef& def);
    Damage inspect(const SchemaRow& table);
    void repair(const rw::TableDef& def, const Damage& damage);
    bool restructure(const rw::TableDef& def);
    void reconcileIndexes(const rw::TableDef& def);
    struct Wanted
    {
        QString stored, shown, sql; // stored name, name as defined, creating statement
    };
    static QList<Wanted> wantedIndexes(const rw::TableDef& def);
    void rebuildIndex(const QString& index, const QString& createSql);
    struct Kept
    {
        qint64 kept = 0;
        qint64 total = -1;   // -1: not known
        qint64 repeated = 0; // read but not kept: their key was taken by an earlier row
        qint64 refused = 0;  // read but not kept: a value the table's rules refuse
    };
    Kept rebuildTable(const rw::TableDef& def, bool salvage);
    qint64 salvageRows(const QString& table, const QStringList& columns, const QString& target, Kept* counts);
    qint64 salvageWith(sqlite3* reader, const QString& table, const QString& colList, const QStringList& columns,
                       const QString& target, Kept* counts);
    qint64 countRows(const QString& table);
    void unlink(const QString& sqlFilter, const QString& name);
    void backup(int code);
    QString freeBackupName() const;
    void putBackupBack();
    QString keptText(const Kept& k) const;
    void compact();
    QStringList describeDifferences(const rw::TableDef& def, const QString& table);
    QStringList columnsOf(const QString& table);
    static QString baseNameOf(const QString& fileName);

    int execRc(const QString& sql, QString* message = nullptr);
    void exec(const QString& sql);
    // Runs the work as one write transaction, rolled back when it fails; the schema is
    // read again either way.
    void inTransaction(const std::function<void()>& work);
    [[noreturn]] void failFromEngine(int rc, const QString& text) const;
    QString failureText(int rc, const QString& text) const;

    QString m_folder;
    QString m_path;
    TblScnStatusCallback m_callback;
    QList<Registration> m_tables;
    Define m_define;
    sqlite3* m_db = nullptr;
    QList<SchemaRow> m_schema;
    int m_number = 0;
    QString m_current;
    bool m_fullCheck = false;
    bool m_uncleanStop = false; // a journal or write-ahead log was left beside the file
    bool m_truncated = false;
    qint64 m_headerSize = 0;
    bool m_leaked = false;
    QString m_backupName;
    QString m_kept; // what the replay of an unfinished change changed, kept under this name
    QString m_declined;
    bool m_marked = false; // the note of damage was there at the start
};

} // namespace rw::tablescan
