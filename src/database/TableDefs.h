#pragma once
// The ten tables of Rotawell, declared once as data. Table creation, the start-up
// table check, the record model and the tests all read these definitions.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlDatabase;

namespace rw {

// The numbers are the type codes sent to the table-scan library.
enum class FieldType : int {
    Alpha = 257,
    Number = 258,
    Money = 259,
    Date = 260,
    Memo = 262,
    Graphic = 266,
    LongInt = 267,
    Time = 268,
    Logical = 270,
    AutoInc = 271,
};

struct FieldDef
{
    QString name;
    FieldType type;
    int size = 1; // alpha length; memo/graphic in-row size; 1 for every other type
};

struct IndexDef
{
    QString name;       // empty for the primary index
    QList<int> fields;  // 1-based field numbers, in key order
    int number = 0;     // 0 primary, 256+ secondary
    int options = 6;    // 6 primary (primary, unique), 64 secondary (case-insensitive, duplicates)
};

enum CheckKind : int { CheckRequired = 2, CheckDefault = 16 };

struct CheckDef
{
    int field = 0; // 1-based field number
    int kind = CheckRequired;
    QList<int> minimum{0, -1};
    QList<int> maximum{0, -1};
    QList<int> defaultValue{0, -1};
    QVariant value; // the default a new row starts with (kind CheckDefault)
};

// An index of our own beside the defined ones, for statements that no defined index
// serves (ranges of dates); never a twin of a defined one that a statement could be
// written to use (compare "Where F = :F Collate NoCase And F = :F" for an exact look-up
// through a defined index that ignores case). The table check creates
// them like the defined ones and never reports them as foreign; see
// storedLookupIndexName(). A partial index holds only the rows its condition selects.
struct LookupIndexDef
{
    QString suffix;
    QStringList columns;
    QString where; // the condition of a partial index; empty for a whole one
};

struct TableDef
{
    QString fileName;       // as the program names it, e.g. "appointment.DB"
    QString languageDriver; // "DBWINUS0" or "ascii"
    QList<FieldDef> fields;
    IndexDef primary;
    QList<IndexDef> secondary;
    QList<CheckDef> checks;
    QList<LookupIndexDef> lookups;

    QString sqlName() const; // the file name without its extension
    int fieldIndex(const QString& name) const; // 0-based, case-insensitive; -1 if none
    const FieldDef* field(const QString& name) const;
    const IndexDef* index(const QString& name) const; // secondary index by name, case-insensitive
    bool isRequired(int fieldNo) const;               // 1-based
    QVariant defaultFor(int fieldNo) const;           // 1-based; invalid when none
    int indexCount() const { return 1 + int(secondary.size()); }
};

// In registration order: appointment, customer, GroupAppt, GroupLink, invoicedetails,
// invoices, needs, PersAppt, personaldetails, settings.
const QList<TableDef>& tableDefinitions();
// Rotawell's own tables beside the ten (the invoice lines), which the table check
// creates and keeps like the ten.
const QList<TableDef>& ownTableDefinitions();
// The ten, then Rotawell's own: what the table check registers and what a new data
// file is made with.
const QList<TableDef>& allTableDefinitions();

// By file name or SQL name, without regard to case or extension ("Appointment.db" is
// "appointment.DB"), among all of Rotawell's tables. nullptr when it has no such table.
const TableDef* findTableDef(const QString& name);

// The table's name without extension; unchanged when it has none.
QString baseTableName(const QString& name);

// The database file inside the data folder.
QString databaseFileName();

// SQL for the storage form of a definition.
// A name as SQL reads it: in double quotes, a double quote inside doubled.
QString quotedIdentifier(const QString& ident);
QString declaredType(const FieldDef& f);
bool isAlphaKeyType(FieldType t);
QString storedIndexName(const TableDef& t, const IndexDef& index);
QString storedLookupIndexName(const TableDef& t, const LookupIndexDef& lookup);
// Indexes of our own that files made before may hold beside the defined ones, and that
// no statement needs any more: the table check drops them.
QStringList retiredIndexNames(const TableDef& t);
QString createTableSql(const TableDef& t, const QString& sqlTableName = QString());
QStringList createIndexSql(const TableDef& t);

// Creates the table and its indexes (in one transaction when none is open).
// Throws DbError on failure.
void createTable(QSqlDatabase& db, const TableDef& t);

} // namespace rw
