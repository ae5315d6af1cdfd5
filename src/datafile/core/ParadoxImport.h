#pragma once
// Bringing an agency's Paradox tables into the data file: the ten tables are looked
// for in a folder, and every row of those of Rotawell's layout is written, in one
// transaction after a backup copy of the data file, in place of what the data file held.
#include "database/TableDefs.h"
#include "datafile/core/ParadoxTable.h"

#include <QList>
#include <QString>
#include <QStringList>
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
    QStringList notes; // what reading its header found beside the rows (see ParadoxTable::notes)
    qint64 rows = 0;
};

// The ten tables looked for in the folder by file name without regard to case (with
// their .MB files beside them), in the order of Rotawell's definitions. Each is looked
// at by the reader process; `waiting` is called while it works (see
// ParadoxTable::setWaiting).
QList<FoundTable> findTables(const QString& folder, const std::function<bool()>& waiting = {});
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
    qint64 repeatedKey = 0;     // its key is that of a row written before it
    qint64 emptyRequired = 0;   // a key field or a required field is empty
    qint64 impossibleValue = 0; // a value its field cannot hold, or text outside the character set
    qint64 keyOutOfRange = 0;   // an auto-increment key below 1
    qint64 badPeriod = 0;       // a visit whose end is not after its start
    // Data blocks whose rows were not read (one that claims more rows than it can hold).
    qint64 damagedBlocks = 0;
    // Fields of rows written that were left empty, by why.
    qint64 memoMissing = 0;
    qint64 memoDamaged = 0;
    qint64 memoForeign = 0;
    qint64 notText = 0;
    qint64 notBitmap = 0;
    qint64 outOfRange = 0;
    // What the reading found beside the rows, and which rows were refused and which
    // fields left empty, one line each (the first of them; `unlisted` counts the rest).
    QStringList notes;
    QStringList listed;
    qint64 unlisted = 0;

    qint64 refused() const { return repeatedKey + emptyRequired + impossibleValue + keyOutOfRange + badPeriod; }
    qint64 emptied() const { return memoMissing + memoDamaged + memoForeign + notText + notBitmap + outOfRange; }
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
// every row of each ready table. A row whose key repeats one written before it, whose
// key or a required field is empty, or that could not have been written by the program
// that made the table (see RowRefusal), is refused, counted and listed. Nothing is
// written when the user cancels or anything fails (a table that cannot be read to its
// end among them); the copy is then removed unless the data file itself failed.
ImportReport importTables(const QString& dataFolder, const QList<FoundTable>& tables,
                          const ProgressCallback& progress = {});

} // namespace rw::paradox
