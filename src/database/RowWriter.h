#pragma once
// The writes shared by tables and live queries: one row by its rowid.
#include "database/Dataset.h"

namespace rw::rowwriter {

// Whether a dataset's column is a field of the table written (a query's computed
// columns and columns of other tables are not).
bool storedField(const QString& table, const Column& c);

qint64 insertRow(const QSqlDatabase& db, const QString& table, const QList<Column>& columns,
                 const QVariantList& values);
// Writes the changed fields only where the row still holds every stored field as it was
// read (original, the engine's values; NULL matches NULL): false when no row did, because
// another desk changed or deleted it since. Columns without a table type (computed by a
// query) are not compared.
bool updateRow(const QSqlDatabase& db, const QString& table, const QList<Column>& columns, qint64 rowid,
               const QVariantList& values, const QList<int>& changed, const QVariantList& original);
// Every stored field of the row as the engine holds it now (pictures too; NULL for
// computed columns), or nothing when the row is gone.
std::optional<QVariantList> readRow(const QSqlDatabase& db, const QString& table, const QList<Column>& columns,
                                    qint64 rowid);
void deleteRow(const QSqlDatabase& db, const QString& table, qint64 rowid);

} // namespace rw::rowwriter
