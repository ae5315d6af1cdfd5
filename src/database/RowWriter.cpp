/*
 * Writes one row of a table, found by its rowid, building INSERT, UPDATE, SELECT and DELETE text
 * from a dataset's columns and binding every value by position. Insert, update and delete take a
 * statement cached per connection and text from Database::statement, and finish it once read so
 * that the same statement can run again. readRow prepares a forward-only query of its own. The
 * connection's Engine supplies the dialect: how the new rowid comes back, the NULL-matching
 * equality, the statement text and the steps after keys are given. Every engine failure is thrown
 * as engineError.
 */
#include "database/RowWriter.h"

#include "database/Database.h"
#include "database/Engine.h"
#include "database/TableDefs.h"

#include <QSqlError>
#include <QSqlQuery>

namespace rw::rowwriter {

namespace {
void run(const QSqlDatabase& db, QSqlQuery& q)
{
    if (!q.exec())
        throw engineError(db, q.lastError());
}
// Saving the same kind of row again reuses its statement.
QSqlQuery& prepared(const QSqlDatabase& db, const QString& sql) { return Database::statement(db, sql); }
// True when any auto-increment column carries a value, as when a row is written back with its own
// key.
bool keyGiven(const QList<Column>& columns, const QVariantList& values)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].type == FieldType::AutoInc && !values[i].isNull())
            return true;
    return false;
}
} // namespace

// A column counts only when it has a non-zero type and the table's definition has a field of that
// name; a table with no definition has no stored fields.
bool storedField(const QString& table, const Column& c)
{
    const TableDef* def = findTableDef(table);
    return c.type && def && def->field(c.name);
}

qint64 insertRow(const QSqlDatabase& db, const QString& table, const QList<Column>& columns,
                 const QVariantList& values)
{
    QStringList names, marks;
    QVariantList binds;
    for (int i = 0; i < columns.size(); ++i) {
        // The engine numbers a new row's auto-increment key.
        if (columns[i].type == FieldType::AutoInc && values[i].isNull())
            continue;
        names << quotedIdentifier(columns[i].name);
        marks << QStringLiteral("?");
        binds << values[i];
    }
    const Engine& engine = engineOf(db);
    // With no columns left, because the only one was an empty key, DEFAULT VALUES still inserts a
    // row. returningRowid() is appended to either form so that insertedRowid can read the new
    // row's number.
    const QString sql = (names.isEmpty()
                            ? QStringLiteral("INSERT INTO ") + quotedIdentifier(table) + QStringLiteral(" DEFAULT VALUES")
                            : QStringLiteral("INSERT INTO ") + quotedIdentifier(table) + QStringLiteral(" (") +
                                  names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                  marks.join(QStringLiteral(", ")) + QLatin1Char(')')) +
                        engine.returningRowid();
    QSqlQuery& q = prepared(db, sql);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    run(db, q);
    // The rowid is read before finish(), which drops the result it comes from.
    const qint64 id = engine.insertedRowid(q);
    q.finish();
    // A key given rather than numbered: the engine's next number lies beyond it.
    if (keyGiven(columns, values))
        if (const TableDef* def = findTableDef(table))
            for (const QString& step : engine.afterKeysGiven(*def)) {
                QSqlQuery after(db);
                if (!after.exec(step))
                    throw engineError(db, after.lastError());
            }
    return id;
}

bool updateRow(const QSqlDatabase& db, const QString& table, const QList<Column>& columns, qint64 rowid,
               const QVariantList& values, const QList<int>& changed, const QVariantList& original)
{
    // changed holds column indexes: {2, 5} gives two "name = ?" pairs in that order.
    QStringList sets;
    for (int i : changed)
        sets << quotedIdentifier(columns[i].name) + QStringLiteral(" = ?");
    // The row as it was read, every stored field: a change another desk saved meanwhile
    // leaves no row to update, and nothing of theirs is overwritten unseen.
    const QString same = QLatin1Char(' ') + engineOf(db).sameValueOperator() + QStringLiteral(" ?");
    QStringList where{QStringLiteral("rowid = ?")};
    QList<int> compared;
    // Only columns that have an original value and are stored fields are compared; computed
    // columns are left out of the WHERE.
    for (int i = 0; i < columns.size() && i < original.size(); ++i)
        if (storedField(table, columns[i])) {
            where << quotedIdentifier(columns[i].name) + same;
            compared << i;
        }
    QSqlQuery& q = prepared(db, QStringLiteral("UPDATE ") + quotedIdentifier(table) + QStringLiteral(" SET ") +
                                    sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                                    where.join(QStringLiteral(" AND ")));
    // Binding follows the order of the text: the changed values first, then the rowid, then the
    // compared originals.
    int at = 0;
    for (int i : changed)
        q.bindValue(at++, values[i]);
    q.bindValue(at++, rowid);
    for (int i : compared)
        q.bindValue(at++, original[i].isNull() ? QVariant(QMetaType(QMetaType::QString)) : original[i]);
    run(db, q);
    const int affected = q.numRowsAffected();
    q.finish();
    // Zero rows affected means the row is gone or a compared field no longer holds what was read.
    return affected > 0;
}

std::optional<QVariantList> readRow(const QSqlDatabase& db, const QString& table, const QList<Column>& columns,
                                    qint64 rowid)
{
    QStringList names;
    for (const Column& c : columns)
        names << (storedField(table, c) ? quotedIdentifier(c.name) : QStringLiteral("NULL"));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(engineOf(db).statementText(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                                              QStringLiteral(" FROM ") + quotedIdentifier(table) +
                                              QStringLiteral(" WHERE rowid = ?"))))
        throw engineError(db, q.lastError());
    q.addBindValue(rowid);
    run(db, q);
    std::optional<QVariantList> row;
    if (q.next()) {
        row.emplace();
        for (int i = 0; i < columns.size(); ++i)
            *row << q.value(i);
    }
    // next() returns false both at the end and on a failure; the error check tells the two apart.
    if (q.lastError().isValid())
        throw engineError(db, q.lastError());
    return row;
}

void deleteRow(const QSqlDatabase& db, const QString& table, qint64 rowid)
{
    // A rowid that matches no row deletes nothing and raises no error.
    QSqlQuery& q = prepared(db, QStringLiteral("DELETE FROM ") + quotedIdentifier(table) + QStringLiteral(" WHERE rowid = ?"));
    q.bindValue(0, rowid);
    run(db, q);
    q.finish();
}

} // namespace rw::rowwriter
