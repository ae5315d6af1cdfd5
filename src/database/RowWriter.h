#pragma once
// The writes shared by tables and live queries: one row by its rowid.
#include "database/Dataset.h"

namespace rw::rowwriter {

qint64 insertRow(const QSqlDatabase& db, const QString& table, const QList<Column>& columns,
                 const QVariantList& values);
// Throws when no row was changed (the row was deleted behind our back).
void updateRow(const QSqlDatabase& db, const QString& table, const QList<Column>& columns, qint64 rowid,
               const QVariantList& values, const QList<int>& changed);
void deleteRow(const QSqlDatabase& db, const QString& table, qint64 rowid);

} // namespace rw::rowwriter
