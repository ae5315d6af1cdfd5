#pragma once
// What differs between the two homes of an agency's data: the SQLite file (the default)
// and a PostgreSQL server shared by several desks. Everything above the data core writes
// one SQL text; the engine of the connection turns it into its own (statementText()),
// creates the tables from the definitions, and reads its own catalog. Nothing outside
// the data core asks which engine it runs on.
//
// The SQL Rotawell writes is SQLite's, and the server is made to read it:
//  - names are kept in lower case on the server, so that a name quoted in one text and
//    bare in another ("ApptID", ApptID) is the same column on both;
//  - every table has a row identity named rowid (on the server a column of its own, or
//    the auto-increment key itself where the table has one);
//  - X COLLATE NOCASE (in comparisons and orders) becomes a comparison of the values
//    folded to lower case byte for byte, which is SQLite's NOCASE exactly, so lists
//    come in the same order on both; the server's indexes are made on that folding;
//  - every ORDER BY term without its own NULLS puts NULL first when ascending, last when
//    descending, as SQLite does;
//  - date(d, modifier), which the schedule statements use, is a function of the
//    database made with the tables.
#include <QString>
#include <QStringList>

class QSqlDatabase;
class QSqlQuery;

namespace rw {

struct FieldDef;
struct TableDef;

class Engine
{
public:
    virtual ~Engine() = default;
    // "SQLite" or "PostgreSQL".
    virtual QString name() const = 0;
    virtual bool isServer() const = 0;
    // The statement this engine runs for a text of Rotawell's.
    virtual QString statementText(const QString& sql) const = 0;
    // The statements that make the table with its indexes, from its definition.
    virtual QStringList createTableSql(const TableDef& t, const QString& sqlName) const = 0;
    virtual QStringList createIndexSql(const TableDef& t) const = 0;
    // The type of a field's column as this engine's catalog names it (the file: the
    // declared type; the server: the type without its collation), for comparing a stored
    // table with its definition.
    virtual QString columnType(const FieldDef& f) const = 0;
    // What a database needs before Rotawell's tables can be made in it.
    virtual QStringList prepareDatabaseSql() const { return {}; }
    // Whether the table exists, by the catalog. Throws DbError.
    virtual bool hasTable(const QSqlDatabase& db, const QString& sqlName) const = 0;
    // One term of an ORDER BY of the record model's walks. SQLite puts NULL first in an
    // ascending order; the server is told to, so that both walk the same order (nullable:
    // whether the term can be NULL at all; a key that cannot keeps the index's order).
    virtual QString orderTerm(const QString& expr, bool ascending, bool nullable) const
    {
        return ascending ? expr : expr + QStringLiteral(" DESC");
    }
    // Added to an INSERT so that the new row's rowid can be read back, and the reading.
    virtual QString returningRowid() const { return {}; }
    virtual qint64 insertedRowid(QSqlQuery& q) const;
    // After rows were written with their auto-increment keys given (an import or a
    // copy): the next key the engine hands out lies beyond them.
    virtual QStringList afterKeysGiven(const TableDef& t) const { return {}; }
    // The comparison that holds when both sides are equal or both NULL.
    virtual QString sameValueOperator() const = 0;
    // Whether the connection was lost (the server gone or the session ended), so that
    // it is opened again on its next use. A file's connection is never lost.
    virtual bool connectionLost(const QSqlDatabase& db) const { return false; }
    // Whether other desks may change rows while this one shows them.
    bool sharedByDesks() const { return isServer(); }
};

// The engine of an open connection of Rotawell's (by its Qt driver).
const Engine& engineOf(const QSqlDatabase& db);
const Engine& sqliteEngine();
const Engine& serverEngine();

} // namespace rw
