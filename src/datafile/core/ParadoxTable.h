#pragma once
// The Paradox tables of an agency's folder, read for the import. The files are read by
// the reader program in a process of its own (see src/datafile/reader), which is stopped
// when it says nothing for longer than a time limit: a file that would make the reading
// hang or crash costs only that table. What the reader sends is decoded here, field by
// field, into the form Rotawell's record model stores (dates and times as ISO text,
// logical fields as 1 or 0, memos as text, pictures in the stored picture form), alpha
// fields and memos in the character set of the table's language driver, and every row is
// checked against the table's definition.
#include "database/TableDefs.h"
#include "datafile/core/CodePage.h"
#include "datafile/core/ReaderProtocol.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace rw::paradox {

// A field as the table's header gives it.
struct SourceField
{
    QString name;
    int type = 0;   // the header's type number (pxlib's pxfAlpha, pxfDate, ...)
    int length = 0; // bytes in the record
};

// Why a field of a row that was brought across was left empty.
enum class EmptiedField {
    MemoFileMissing,  // the memo or picture is kept in the .MB file, and there is none
    MemoFileDamaged,  // the .MB file does not hold it whole, or cannot be read
    MemoFileForeign,  // the .MB file beside the table belongs to another table
    NotText,          // a memo whose characters are no text
    NotABitmap,       // a picture of another kind, or one too large to show
    OutOfRange,       // a date or time no calendar or clock has
};

struct EmptiedValue
{
    int field = 0; // index in the definition
    EmptiedField why = EmptiedField::OutOfRange;
};

// Why a row is not brought across at all: it could not have been written by the program
// that made the file.
enum class RowRefusal {
    None,
    ImpossibleValue, // a value its field's type cannot hold, or text outside the table's character set
    KeyOutOfRange,   // an auto-increment key below 1
    BadPeriod,       // a visit whose end is not after its start
};

struct DecodedRow
{
    qint64 number = 0;   // 1 for the first row in the table's block order
    QVariantList values; // storage form, one per field of the definition (null when empty)
    QList<EmptiedValue> emptied;
    RowRefusal refusal = RowRefusal::None;
    QString refusalText; // why, in a few words, for the report's list
};

struct DamagedBlock
{
    int number = 0;
    int capacity = 0; // the rows it could hold
    QString why;
};

// The reader program, run once over several tables and read from in their order. It is
// stopped when it says nothing for longer than a time limit, or when the waiting is
// cancelled; after such a stop, or a crash, it reads no further table (stopped()).
class ParadoxReader
{
public:
    enum class Mode { Probe, Rows };
    struct Files
    {
        QString db;
        QString mb; // empty when there is none
    };
    ParadoxReader(Mode mode, const QList<Files>& tables);
    ~ParadoxReader();
    ParadoxReader(const ParadoxReader&) = delete;
    ParadoxReader& operator=(const ParadoxReader&) = delete;

    // Called over and over while the reader is waited for (the window can paint, the user
    // can cancel); false stops the reading.
    void setWaiting(std::function<bool()> keepGoing);
    bool stopped() const;
    bool cancelled() const;

    // The reader program run, and how long it may stay silent before it is stopped.
    // Tests give others.
    static void setProgram(const QString& path);
    static QString program();
    // Where the reader of a program in programFolder is: beside it (the build), else in
    // its own library folder (installed).
    static QString programOf(const QString& programFolder);
    static void setTimeLimit(int milliseconds);

private:
    friend class ParadoxTable;
    struct Private;
    std::unique_ptr<Private> d;
};

class ParadoxTable
{
public:
    // The table as Rotawell defines it decides the character set, how each field is
    // stored and what a row may hold.
    explicit ParadoxTable(const TableDef& definition);
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    // Takes the reader's next table: its header, its .MB file, what the reading found.
    // False with the reason when the table cannot be read, another program holds it
    // locked for writing, or it is damaged. With a reader of rows, next() then gives them.
    bool take(ParadoxReader& reader, QString* why);

    // The rows the table's blocks hold, damaged blocks left out.
    qint64 rowCount() const;
    QList<SourceField> fields() const;
    int keyFieldCount() const;
    // Empty when the fields, their types and sizes and the key are those of the
    // definition; otherwise what differs, in a sentence.
    QString layoutDifference() const;

    protocol::MemoState memoState() const;
    // Why the .MB file cannot be read, when it cannot.
    QString memoReason() const;
    // What the reading found beside the rows, one sentence each: the header's count of
    // rows against the blocks', what pxlib complained of.
    QStringList notes() const;
    QList<DamagedBlock> damagedBlocks() const;

    enum class Next { Row, End, Failed, Cancelled };
    // The next row; Failed with why when the reading stopped part-way (nothing of the
    // table should then be kept). A table not of the definition's layout gives no rows.
    Next next(DecodedRow& row, QString* why);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The pxlib type and record length a field of the definition has in a Paradox table.
int paradoxType(FieldType type);
int paradoxLength(const FieldDef& field);

} // namespace rw::paradox
