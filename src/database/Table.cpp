#include "database/Table.h"

#include "database/DataSource.h"
#include "database/RowWriter.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace rw {

namespace {
QString q(const QString& ident) { return QLatin1Char('"') + ident + QLatin1Char('"'); }

void execOrThrow(QSqlQuery& query)
{
    if (!query.exec())
        throw DbError(query.lastError().text());
}
} // namespace

QSqlQuery& Table::statement(const QString& sql)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return *it;
    QSqlQuery query(connection());
    if (!query.prepare(sql))
        throw DbError(query.lastError().text());
    return *m_statements.insert(sql, query);
}

void Table::setTableName(const QString& name)
{
    if (isActive())
        throw DbError(QStringLiteral("Cannot perform this operation on an open dataset"));
    m_tableName = name;
    m_def = findTableDef(name);
}

const TableDef& Table::definition() const
{
    if (!m_def)
        throw DbError(QStringLiteral("Table '%1' does not exist").arg(m_tableName));
    return *m_def;
}

void Table::setIndexName(const QString& name)
{
    if (!name.isEmpty() && m_def && !m_def->index(name))
        throw DbError(QStringLiteral("Index '%1' not found").arg(name));
    m_indexName = name;
    if (isActive())
        refresh();
}

void Table::setIndexFieldNames(const QString& fields)
{
    const QStringList wanted = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const TableDef& def = definition();
    auto matches = [&](const IndexDef& ix) {
        if (ix.fields.size() != wanted.size())
            return false;
        for (int i = 0; i < wanted.size(); ++i)
            if (def.fields[ix.fields[i] - 1].name.compare(wanted[i].trimmed(), Qt::CaseInsensitive) != 0)
                return false;
        return true;
    };
    if (matches(def.primary)) {
        setIndexName(QString());
        return;
    }
    for (const IndexDef& ix : def.secondary)
        if (matches(ix)) {
            setIndexName(ix.name);
            return;
        }
    throw DbError(QStringLiteral("No index for fields '%1'").arg(fields));
}

QString Table::quotedTable() const { return q(definition().sqlName()); }

QList<int> Table::keyColumns() const
{
    const TableDef& def = definition();
    const IndexDef* ix = m_indexName.isEmpty() ? &def.primary : def.index(m_indexName);
    QList<int> out;
    for (int no : ix->fields)
        out << no - 1;
    return out;
}

QString Table::orderByClause() const
{
    const TableDef& def = definition();
    QStringList parts;
    const bool primary = m_indexName.isEmpty();
    for (int col : keyColumns()) {
        const FieldDef& f = def.fields[col];
        if (f.type == FieldType::AutoInc) {
            parts << QStringLiteral("rowid");
            continue;
        }
        // Primary keys compare exactly, secondary indexes without regard to case:
        // the same collation as the stored index, so the engine walks it.
        parts << q(f.name) + (!primary && isAlphaKeyType(f.type) ? QStringLiteral(" COLLATE NOCASE") : QString());
    }
    if (!parts.contains(QStringLiteral("rowid")))
        parts << QStringLiteral("rowid");
    return parts.join(QStringLiteral(", "));
}

QString Table::filterClause() const
{
    if (!hasMaster())
        return {};
    const int col = masterDetailColumn();
    if (col < 0)
        return {};
    const FieldDef& f = definition().fields[col];
    return q(f.name) + QStringLiteral(" = :master") +
           (isAlphaKeyType(f.type) ? QStringLiteral(" COLLATE NOCASE") : QString());
}

void Table::prepareOpen()
{
    if (m_tableName.isEmpty())
        throw DbError(QStringLiteral("No table name given"));
    if (!m_def)
        throw DbError(QStringLiteral("Table '%1' does not exist").arg(m_tableName));
    QSqlDatabase db = connection();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    query.addBindValue(m_def->sqlName());
    execOrThrow(query);
    if (!query.next())
        throw DbError(QStringLiteral("Table '%1' does not exist").arg(m_tableName));
    for (int i = 0; i < m_def->fields.size(); ++i) {
        const FieldDef& f = m_def->fields[i];
        Column c;
        c.name = f.name;
        c.type = f.type;
        c.size = f.size;
        c.required = m_def->isRequired(i + 1);
        c.defaultValue = m_def->defaultFor(i + 1);
        m_columns << c;
    }
}

QList<Dataset::Row> Table::loadRows()
{
    const TableDef& def = definition();
    QStringList cols{QStringLiteral("rowid")};
    for (const Column& c : m_columns)
        cols << (c.type == FieldType::Graphic ? QStringLiteral("NULL") : q(c.name));
    QString sql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                  q(def.sqlName());
    const QString filter = filterClause();
    const QVariant master = hasMaster() ? masterValue() : QVariant();
    if (!filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + filter;
    sql += QStringLiteral(" ORDER BY ") + orderByClause();

    QSqlQuery query(connection());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DbError(query.lastError().text());
    if (!filter.isEmpty())
        query.bindValue(QStringLiteral(":master"), master.isValid() ? master : QVariant(QMetaType(QMetaType::QString)));
    execOrThrow(query);
    QList<Row> rows;
    const int n = int(m_columns.size());
    while (query.next()) {
        Row r;
        r.rowid = query.value(0).toLongLong();
        r.values.reserve(n);
        for (int i = 0; i < n; ++i)
            r.values << query.value(i + 1);
        rows << std::move(r);
    }
    return rows;
}

qint64 Table::insertRow(const QVariantList& values)
{
    return rowwriter::insertRow(connection(), definition().sqlName(), m_columns, values);
}

void Table::updateRow(qint64 rowid, const QVariantList& values, const QList<int>& changed)
{
    rowwriter::updateRow(connection(), definition().sqlName(), m_columns, rowid, values, changed);
}

void Table::deleteRow(qint64 rowid) { rowwriter::deleteRow(connection(), definition().sqlName(), rowid); }

QVariant Table::readBlob(qint64 rowid, int column)
{
    QSqlQuery query(connection());
    query.prepare(QStringLiteral("SELECT ") + q(m_columns[column].name) + QStringLiteral(" FROM ") + quotedTable() +
                  QStringLiteral(" WHERE rowid = ?"));
    query.addBindValue(rowid);
    execOrThrow(query);
    if (!query.next())
        return {};
    return nativeValue(column, query.value(0));
}

std::optional<qint64> Table::locateRowid(int column, const QVariant& value)
{
    const TableDef& def = definition();
    const FieldDef& f = def.fields[column];
    const QVariant stored = storageValue(column, nativeValue(column, value));
    QString cond;
    if (stored.isNull()) {
        cond = q(f.name) + QStringLiteral(" IS NULL");
    } else if (f.type == FieldType::AutoInc) {
        cond = QStringLiteral("rowid = :v");
    } else {
        cond = q(f.name) + QStringLiteral(" = :v");
        // An exact match on a field whose stored index ignores case: let the index find
        // the candidates, then compare exactly.
        if (isAlphaKeyType(f.type))
            for (const IndexDef& ix : def.secondary)
                if (ix.fields.first() == column + 1) {
                    cond = QLatin1Char('(') + q(f.name) + QStringLiteral(" = :v COLLATE NOCASE AND ") + cond +
                           QLatin1Char(')');
                    break;
                }
    }
    const QString filter = filterClause();
    QString sql = QStringLiteral("SELECT rowid FROM ") + quotedTable() + QStringLiteral(" WHERE ") + cond;
    if (!filter.isEmpty())
        sql += QStringLiteral(" AND ") + filter;
    sql += QStringLiteral(" ORDER BY ") + orderByClause() + QStringLiteral(" LIMIT 1");
    QSqlQuery& query = statement(sql);
    if (!stored.isNull())
        query.bindValue(QStringLiteral(":v"), stored);
    if (!filter.isEmpty())
        query.bindValue(QStringLiteral(":master"), masterValue());
    execOrThrow(query);
    std::optional<qint64> found;
    if (query.next())
        found = query.value(0).toLongLong();
    query.finish();
    return found;
}

void Table::findNearest(const QVariantList& keys)
{
    if (!isActive())
        throw DbError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    checkBrowseMode();
    if (recordCount() == 0)
        return;
    const TableDef& def = definition();
    const QList<int> cols = keyColumns();
    const int k = int(qMin(keys.size(), cols.size()));
    const bool primary = m_indexName.isEmpty();
    const QString filter = filterClause();

    auto colExpr = [&](int i) {
        const FieldDef& f = def.fields[cols[i]];
        return f.type == FieldType::AutoInc ? QStringLiteral("rowid") : q(f.name);
    };
    auto coll = [&](int i) {
        return !primary && isAlphaKeyType(def.fields[cols[i]].type) ? QStringLiteral(" COLLATE NOCASE") : QString();
    };
    auto isBlank = [&](int i) { return keys[i].isNull() || keys[i].toString().isEmpty(); };

    // Try the longest equal prefix first: (k1 = v1 .. kj-1 = vj-1, kj >= vj) for j = k,
    // then kj > vj for shorter prefixes. Each try is one seek on the index.
    for (int j = k - 1; j >= 0; --j) {
        QStringList conds;
        for (int i = 0; i < j; ++i) {
            if (isBlank(i))
                conds << QStringLiteral("(") + colExpr(i) + QStringLiteral(" IS NULL OR ") + colExpr(i) +
                             QStringLiteral(" = ''") + QStringLiteral(")");
            else
                conds << colExpr(i) + QStringLiteral(" = :k%1").arg(i) + coll(i);
        }
        const bool last = j == k - 1;
        if (last) {
            if (!isBlank(j))
                conds << colExpr(j) + QStringLiteral(" >= :k%1").arg(j) + coll(j);
        } else {
            if (isBlank(j))
                conds << colExpr(j) + QStringLiteral(" > ''");
            else
                conds << colExpr(j) + QStringLiteral(" > :k%1").arg(j) + coll(j);
        }
        if (!filter.isEmpty())
            conds << filter;
        QString sql = QStringLiteral("SELECT rowid FROM ") + quotedTable();
        if (!conds.isEmpty())
            sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
        sql += QStringLiteral(" ORDER BY ") + orderByClause() + QStringLiteral(" LIMIT 1");
        QSqlQuery& query = statement(sql);
        for (int i = 0; i <= j; ++i)
            if (!isBlank(i))
                query.bindValue(QStringLiteral(":k%1").arg(i), storageValue(cols[i], keys[i]));
        if (!filter.isEmpty())
            query.bindValue(QStringLiteral(":master"), masterValue());
        execOrThrow(query);
        const bool hit = query.next();
        const qint64 rowid = hit ? query.value(0).toLongLong() : -1;
        query.finish();
        if (hit) {
            if (!moveToRowid(rowid)) {
                setRows(loadRows());
                if (!moveToRowid(rowid))
                    Dataset::last();
            }
            return;
        }
    }
    Dataset::last();
}

} // namespace rw
