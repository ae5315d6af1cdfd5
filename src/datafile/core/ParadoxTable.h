#pragma once
// One Paradox table of an agency's folder, read through pxlib: its header and fields,
// and its rows converted into the form Rotawell's record model stores (dates and times
// as ISO text, logical fields as 1 or 0, memos as text, pictures in the stored picture
// form), alpha fields and memos read in the character set of the table's language
// driver.
#include "database/TableDefs.h"
#include "datafile/core/CodePage.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace rw::paradox {

// A field as the table's header gives it.
struct SourceField
{
    QString name;
    int type = 0;   // pxlib's type number (pxfAlpha, pxfDate, ...)
    int length = 0; // bytes in the record
};

// Why a field of a row that was brought across was left empty.
enum class EmptiedField {
    MemoFileMissing,  // the memo or picture is kept in the .MB file, and there is none
    MemoFileDamaged,  // the .MB file does not hold it whole
    NotABitmap,       // a picture of another kind, or one too large to show
    OutOfRange,       // a date or time no calendar or clock has
};

struct RowProblems
{
    QList<EmptiedField> emptied;
    void clear() { emptied.clear(); }
};

class ParadoxTable
{
public:
    // The table as Rotawell defines it decides the character set and how each field
    // is stored.
    explicit ParadoxTable(const TableDef& definition);
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    // Opens the .DB file for reading only. False with the reason when it cannot be
    // read, another program holds it locked for writing, or it is damaged (cut short,
    // or a header that does not fit its contents).
    bool open(const QString& dbPath, QString* why);
    // The .MB file beside it, for the memos and pictures longer than the part kept in
    // the row. Without one, those fields come across empty.
    bool attachMemoFile(const QString& mbPath, QString* why);

    int rowCount() const;
    QList<SourceField> fields() const;
    int keyFieldCount() const;
    // Empty when the fields, their types and sizes and the key are those of the
    // definition; otherwise what differs, in a sentence.
    QString layoutDifference() const;

    // Row `row` (0-based) in storage form, one value per field of the definition (a
    // null value for an empty field). False when the row itself could not be read.
    bool readRow(int row, QVariantList& values, RowProblems& problems);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The pxlib type and record length a field of the definition has in a Paradox table.
int paradoxType(FieldType type);
int paradoxLength(const FieldDef& field);

} // namespace rw::paradox
