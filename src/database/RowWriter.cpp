#include "database/RowWriter.h"

#include <QSqlError>
#include <QSqlQuery>

namespace rw::rowwriter {

namespace {
QString qi(const QString& ident) { return QLatin1Char('"') + ident + QLatin1Char('"'); }
void run(QSqlQuery& q)
{
    if (!q.exec())
        throw DbError(q.lastError().text());
}
} // namespace

qint64 insertRow(const QSqlDatabase& db, const QString& table, const QList<Column>& columns,
                 const QVariantList& values)
{
    QStringList names, marks;
    QVariantList binds;
    for (int i = 0; i < columns.size(); ++i) {
        // The engine numbers a new row's auto-increment key.
        if (columns[i].type == FieldType::AutoInc && values[i].isNull())
            continue;
        names << qi(columns[i].name);
        marks << QStringLiteral("?");
        binds << values[i];
    }
    QSqlQuery q(db);
    const QString sql = names.isEmpty()
                            ? QStringLiteral("INSERT INTO ") + qi(table) + QStringLiteral(" DEFAULT VALUES")
                            : QStringLiteral("INSERT INTO ") + qi(table) + QStringLiteral(" (") +
                                  names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                  marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (!q.prepare(sql))
        throw DbError(q.lastError().text());
    for (const QVariant& v : binds)
        q.addBindValue(v);
    run(q);
    return q.lastInsertId().toLongLong();
}

void updateRow(const QSqlDatabase& db, const QString& table, const QList<Column>& columns, qint64 rowid,
               const QVariantList& values, const QList<int>& changed)
{
    QStringList sets;
    for (int i : changed)
        sets << qi(columns[i].name) + QStringLiteral(" = ?");
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("UPDATE ") + qi(table) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                   QStringLiteral(" WHERE rowid = ?")))
        throw DbError(q.lastError().text());
    for (int i : changed)
        q.addBindValue(values[i]);
    q.addBindValue(rowid);
    run(q);
    if (q.numRowsAffected() == 0)
        throw DbError(QStringLiteral("Record changed or deleted by another user"));
}

void deleteRow(const QSqlDatabase& db, const QString& table, qint64 rowid)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("DELETE FROM ") + qi(table) + QStringLiteral(" WHERE rowid = ?")))
        throw DbError(q.lastError().text());
    q.addBindValue(rowid);
    run(q);
}

} // namespace rw::rowwriter
