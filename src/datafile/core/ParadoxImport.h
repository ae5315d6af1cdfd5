#pragma once
// Bringing an agency's Paradox tables into the data file: the ten tables are looked
// for in a folder, and every row of those of Rotawell's layout is written, in one
// transaction after a backup copy of the data file, in place of what the data file held.
#include "database/TableDefs.h"
#include "datafile/core/ParadoxTable.h"

#include <QList>
#include <QString>
#include <functional>

namespace rw::paradox {

struct FoundTable
{
    enum class State {
        Ready,       // of Rotawell's layout: its rows will be brought across
        Missing,     // no file of that name in the folder
        OtherLayout, // its fields, types, sizes or key differ from Rotawell's
        Unreadable,  // it cannot be read, another program is writing to it, or it is damaged
    };
    const TableDef* definition = nullptr;
    QString dbPath;   // empty when missing
    QString mbPath;   // the .MB file beside it; empty when there is none
    State state = State::Missing;
    QString reason;   // why it is not brought across
    QString memoNote; // ready, but its memos and pictures kept in the .MB file cannot be read: why
    int rows = 0;
};

// The ten tables looked for in the folder by file name without regard to case (with
// their .MB files beside them), in the order of Rotawell's definitions.
QList<FoundTable> findTables(const QString& folder);
bool anyReady(const QList<FoundTable>& tables);

// Whether any of the data file's ten tables holds a row. Throws DbError.
bool holdsData(const QString& dataFolder);

struct TableReport
{
    QString fileName; // as Rotawell names the table
    FoundTable::State state = FoundTable::State::Missing;
    QString reason;
    qint64 read = 0;
    qint64 written = 0;
    // Rows refused, by why.
    qint64 repeatedKey = 0;   // its key is that of a row written before it
    qint64 emptyRequired = 0; // a key field or a required field is empty
    qint64 unreadable = 0;    // the row itself could not be read
    // Fields of rows written that were left empty, by why.
    qint64 memoMissing = 0;
    qint64 memoDamaged = 0;
    qint64 notBitmap = 0;
    qint64 outOfRange = 0;

    qint64 refused() const { return repeatedKey + emptyRequired + unreadable; }
    qint64 emptied() const { return memoMissing + memoDamaged + notBitmap + outOfRange; }
};

struct ImportReport
{
    QList<TableReport> tables; // all ten, in the order of the definitions
    QString backupPath;        // the copy of the data file made before writing
    bool written = false;      // the import was committed
    bool cancelled = false;    // the user cancelled: nothing was written, no copy is left
    QString failure;           // why nothing was written, when it failed
};

struct ImportProgress
{
    int table = 0;     // index in the list of found tables
    QString fileName;
    qint64 done = 0;   // rows read so far, all tables
    qint64 total = 0;  // rows to read, all tables
};
// Called now and then while rows are read and written; false cancels the import.
using ProgressCallback = std::function<bool(const ImportProgress&)>;

// The copy of the data file is made here before the import writes.
QString backupPathFor(const QString& dataFolder);

// Backs the data file up, then, in one transaction, empties the ten tables and writes
// every row of each ready table. A row whose key repeats one written before it, or
// whose key or a required field is empty, is refused and counted. Nothing is written
// when the user cancels or anything fails; a cancel also removes the copy.
ImportReport importTables(const QString& dataFolder, const QList<FoundTable>& tables,
                          const ProgressCallback& progress = {});

} // namespace rw::paradox
