#include "database/RowWriter.h"

#include "database/Database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace rw::rowwriter {

namespace {
QString qi(const QString& ident) { return QLatin1Char('"') + ident + QLatin1Char('"'); }
void run(const QSqlDatabase& db, QSqlQuery& q)
{
    if (!q.exec())
        throw engineError(db, q.lastError());
}
void prepare(const QSqlDatabase& db, QSqlQuery& q, const QString& sql)
{
    if (!q.prepare(sql))
        throw engineError(db, q.lastError());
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
    prepare(db, q, sql);
    for (const QVariant& v : binds)
        q.addBindValue(v);
    run(db, q);
    return q.lastInsertId().toLongLong();
}

void updateRow(const QSqlDatabase& db, const QString& table, const QList<Column>& columns, qint64 rowid,
               const QVariantList& values, const QList<int>& changed)
{
    QStringList sets;
    for (int i : changed)
        sets << qi(columns[i].name) + QStringLiteral(" = ?");
    QSqlQuery q(db);
    prepare(db, q, QStringLiteral("UPDATE ") + qi(table) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                       QStringLiteral(" WHERE rowid = ?"));
    for (int i : changed)
        q.addBindValue(values[i]);
    q.addBindValue(rowid);
    run(db, q);
    if (q.numRowsAffected() == 0)
        throw DbError(QStringLiteral("Record changed or deleted by another user"));
}

void deleteRow(const QSqlDatabase& db, const QString& table, qint64 rowid)
{
    QSqlQuery q(db);
    prepare(db, q, QStringLiteral("DELETE FROM ") + qi(table) + QStringLiteral(" WHERE rowid = ?"));
    q.addBindValue(rowid);
    run(db, q);
}

} // namespace rw::rowwriter
