#include "database/Table.h"

#include "database/Database.h"
#include "database/Engine.h"
#include "database/RowWriter.h"
#include "database/TableDefs.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace rw {

namespace {

// The dataset's connection is looked up only when there is an error to report, as it
// is: one the server dropped is reported lost, and opened again on the next use.
void execOrThrow(const Dataset& ds, QSqlQuery& query)
{
    if (!query.exec())
        throw engineError(Database::connectionAsIs(ds.databaseName()), query.lastError());
}

// After the last row: a read that stopped on an engine error must not pass for the end
// of the rows.
void endRead(const Dataset& ds, QSqlQuery& query)
{
    const QSqlError error = query.lastError();
    query.finish();
    if (error.isValid())
        throw engineError(Database::connectionAsIs(ds.databaseName()), error);
}

const QString kNocase = QStringLiteral(" COLLATE NOCASE");
} // namespace

QSqlQuery& Table::statement(const QString& sql)
{
    const QSqlDatabase db = connection();
    // Statements of an earlier opening of the connection are gone with it.
    if (const int opening = Database::opening(db); opening != m_opening) {
        m_statements.clear();
        m_opening = opening;
    }
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return *it;
    // Prepared once per connection, not once per table object: a table opened for one
    // change and closed again (as an editor's save does) reuses them, and on a server every
    // prepare and every release is a round trip of its own. The table keeps a handle too.
    return *m_statements.insert(sql, Database::statement(db, sql));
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
        throw LogicError(QStringLiteral("Table '%1' does not exist").arg(m_tableName));
    return *m_def;
}

void Table::setIndexName(const QString& name)
{
    if (!name.isEmpty() && m_def && !m_def->index(name))
        throw LogicError(QStringLiteral("Index '%1' not found").arg(name));
    m_indexName = name;
    m_order[0].clear();
    m_order[1].clear();
    if (isActive())
        refresh();
}

void Table::afterClose() { forgetStatements(); }

void Table::forgetStatements()
{
    m_statements.clear();
    m_selectHead.clear();
    m_order[0].clear();
    m_order[1].clear();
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
    throw LogicError(QStringLiteral("No index for fields '%1'").arg(fields));
}

QString Table::quotedTable() const { return quotedIdentifier(definition().sqlName()); }

QList<int> Table::keyColumns() const
{
    const TableDef& def = definition();
    const IndexDef* ix = m_indexName.isEmpty() ? &def.primary : def.index(m_indexName);
    QList<int> out;
    for (int no : ix->fields)
        // An auto-increment key is the rowid, which ends every key anyway.
        if (def.fields[no - 1].type != FieldType::AutoInc)
            out << no - 1;
    return out;
}

QString Table::orderByClause(bool ascending) const
{
    const TableDef& def = definition();
    const Engine& engine = engineOf(connection());
    QStringList parts;
    const bool primary = m_indexName.isEmpty();
    for (int col : keyColumns()) {
        const FieldDef& f = def.fields[col];
        // Primary keys compare exactly, secondary indexes without regard to case:
        // the same collation as the stored index, so the engine walks it.
        parts << engine.orderTerm(quotedIdentifier(f.name) + (!primary && isAlphaKeyType(f.type) ? kNocase : QString()),
                                  ascending, !primary);
    }
    parts << engine.orderTerm(QStringLiteral("rowid"), ascending, false);
    return parts.join(QStringLiteral(", "));
}

QString Table::filterClause() const
{
    if (!hasMaster())
        return {};
    const int col = masterDetailColumn();
    if (col < 0)
        throw LogicError(QStringLiteral("Table '%1' has no field for its master").arg(m_tableName));
    const FieldDef& f = definition().fields[col];
    return quotedIdentifier(f.name) + QStringLiteral(" = ?") + (isAlphaKeyType(f.type) ? kNocase : QString());
}

QString Table::selectList() const
{
    QStringList cols{QStringLiteral("rowid")};
    for (const Column& c : m_columns)
        cols << (c.type == FieldType::Graphic ? QStringLiteral("NULL") : quotedIdentifier(c.name));
    return cols.join(QStringLiteral(", "));
}

void Table::prepareOpen()
{
    if (m_tableName.isEmpty())
        throw LogicError(QStringLiteral("No table name given"));
    const TableDef& def = definition();
    const QSqlDatabase db = connection();
    if (!engineOf(db).hasTable(db, def.sqlName()))
        throw DbError(QStringLiteral("Table '%1' does not exist").arg(m_tableName));
    for (int i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        Column c;
        c.name = f.name;
        c.type = f.type;
        c.size = f.size;
        c.required = def.isRequired(i + 1);
        c.defaultValue = def.defaultFor(i + 1);
        m_columns << c;
    }
}

QList<Dataset::Row> Table::select(const QStringList& conditions, const QVariantList& values, bool ascending,
                                  int limit)
{
    QStringList conds = conditions;
    const QString filter = filterClause();
    if (!filter.isEmpty())
        conds << filter;
    if (m_selectHead.isEmpty())
        m_selectHead = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + quotedTable();
    QString& order = m_order[ascending ? 1 : 0];
    if (order.isEmpty())
        order = QStringLiteral(" ORDER BY ") + orderByClause(ascending) + QStringLiteral(" LIMIT ?");
    QString sql = m_selectHead;
    if (!conds.isEmpty())
        sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    sql += order;

    QSqlQuery& query = statement(sql);
    int at = 0;
    for (const QVariant& v : values)
        query.bindValue(at++, v);
    if (!filter.isEmpty()) {
        const QVariant master = masterValue();
        query.bindValue(at++, master.isValid() ? master : QVariant(QMetaType(QMetaType::QString)));
    }
    query.bindValue(at, limit);
    execOrThrow(*this, query);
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
    endRead(*this, query);
    return rows;
}

// The keyset walk: rows that share the anchor's whole key come first (by rowid), then
// those that share one key column fewer, and so on. Each step is one range on the
// index with an equal prefix, so the engine seeks instead of scanning; NULL keys, which
// the index puts first, get conditions of their own.
QList<Dataset::Row> Table::rowsFrom(const Row& anchor, bool forward, bool inclusive, int limit)
{
    const TableDef& def = definition();
    const bool primary = m_indexName.isEmpty();
    const QList<int> cols = keyColumns();
    auto coll = [&](int col) { return !primary && isAlphaKeyType(def.fields[col].type) ? kNocase : QString(); };

    QList<Row> out;
    auto take = [&](const QStringList& conds, const QVariantList& values) {
        if (out.size() < limit)
            out << select(conds, values, forward, limit - int(out.size()));
    };
    for (int depth = int(cols.size()); depth >= 0 && out.size() < limit; --depth) {
        QStringList conds;
        QVariantList values;
        for (int i = 0; i < depth; ++i) {
            const QVariant v = anchor.values.value(cols[i]);
            if (v.isNull()) {
                conds << quotedIdentifier(def.fields[cols[i]].name) + QStringLiteral(" IS NULL");
            } else {
                conds << quotedIdentifier(def.fields[cols[i]].name) + QStringLiteral(" = ?") + coll(cols[i]);
                values << v;
            }
        }
        if (depth == cols.size()) {
            const char* op = forward ? (inclusive ? " >= ?" : " > ?") : (inclusive ? " <= ?" : " < ?");
            take(conds << QStringLiteral("rowid") + QLatin1String(op), values << anchor.rowid);
            continue;
        }
        const int col = cols[depth];
        const QString name = quotedIdentifier(def.fields[col].name);
        const QVariant v = anchor.values.value(col);
        if (forward) {
            if (v.isNull())
                take(conds + QStringList{name + QStringLiteral(" IS NOT NULL")}, values);
            else
                take(conds + QStringList{name + QStringLiteral(" > ?") + coll(col)}, values + QVariantList{v});
        } else if (!v.isNull()) {
            take(conds + QStringList{name + QStringLiteral(" < ?") + coll(col)}, values + QVariantList{v});
            take(conds + QStringList{name + QStringLiteral(" IS NULL")}, values);
        }
    }
    return out;
}

// A window from rows read in the direction of a walk, nearest first, with one more row
// than wanted so that it tells whether the walk ends there. `behind`: whether rows lie
// behind the walk's starting point.
Dataset::Window Table::windowOf(QList<Row> rows, int wanted, bool forward, std::optional<bool> behind)
{
    Window w;
    const bool ends = rows.size() <= wanted;
    if (!ends)
        rows.removeLast();
    if (!forward)
        std::reverse(rows.begin(), rows.end());
    w.pos = forward ? 0 : int(rows.size()) - 1;
    w.rows = std::move(rows);
    (forward ? w.atEnd : w.atStart) = ends;
    (forward ? w.atStart : w.atEnd) = behind;
    return w;
}

Dataset::Window Table::readFirst(int rows) { return windowOf(select({}, {}, true, rows + 1), rows, true, true); }

Dataset::Window Table::readLast(int rows) { return windowOf(select({}, {}, false, rows + 1), rows, false, true); }

Dataset::Window Table::readAfter(const Row& row, int rows)
{
    return windowOf(rowsFrom(row, true, false, rows + 1), rows, true, false);
}

Dataset::Window Table::readBefore(const Row& row, int rows)
{
    return windowOf(rowsFrom(row, false, false, rows + 1), rows, false, false);
}

bool Table::rowBeyond(const Row& row, bool after) { return !rowsFrom(row, after, false, 1).isEmpty(); }

Dataset::Window Table::readAt(const Row& anchor, int fallbackPos, int rows)
{
    Q_UNUSED(fallbackPos);
    if (anchor.values.size() != m_columns.size())
        return readFirst(rows); // the row could not be read back: start again from the top
    QList<Row> found = rowsFrom(anchor, true, true, rows + 1);
    if (found.isEmpty())
        return readLast(rows); // nothing at or after the anchor's place
    // Whether rows lie before it is found when it is asked for.
    return windowOf(std::move(found), rows, true, std::nullopt);
}

bool Table::standsAlone(const Row& row) const { return !hasMaster() && row.values.size() == m_columns.size(); }

Dataset::Row Table::readBack(qint64 rowid)
{
    QSqlQuery& query = statement(QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + quotedTable() +
                                 QStringLiteral(" WHERE rowid = ?"));
    query.bindValue(0, rowid);
    execOrThrow(*this, query);
    Row r;
    r.rowid = rowid;
    if (query.next())
        for (int i = 0; i < m_columns.size(); ++i)
            r.values << query.value(i + 1);
    endRead(*this, query);
    return r;
}

qint64 Table::countRows()
{
    const QString filter = filterClause();
    QSqlQuery& query = statement(QStringLiteral("SELECT count(*) FROM ") + quotedTable() +
                                 (filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter));
    if (!filter.isEmpty()) {
        const QVariant master = masterValue();
        query.bindValue(0, master.isValid() ? master : QVariant(QMetaType(QMetaType::QString)));
    }
    execOrThrow(*this, query);
    const qint64 n = query.next() ? query.value(0).toLongLong() : 0;
    endRead(*this, query);
    return n;
}

qint64 Table::insertRow(const QVariantList& values)
{
    return rowwriter::insertRow(connection(), definition().sqlName(), m_columns, values);
}

bool Table::updateRow(qint64 rowid, const QVariantList& values, const QList<int>& changed, const QVariantList& original)
{
    return rowwriter::updateRow(connection(), definition().sqlName(), m_columns, rowid, values, changed, original);
}

std::optional<QVariantList> Table::readStored(qint64 rowid)
{
    return rowwriter::readRow(connection(), definition().sqlName(), m_columns, rowid);
}

void Table::deleteRow(qint64 rowid) { rowwriter::deleteRow(connection(), definition().sqlName(), rowid); }

QVariant Table::readBlob(qint64 rowid, int column)
{
    const QSqlDatabase db = connection();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(engineOf(db).statementText(QStringLiteral("SELECT ") + quotedIdentifier(m_columns[column].name) +
                                                  QStringLiteral(" FROM ") + quotedTable() +
                                                  QStringLiteral(" WHERE rowid = ?"))))
        throw engineError(db, query.lastError());
    query.addBindValue(rowid);
    execOrThrow(*this, query);
    QVariant v;
    if (query.next())
        v = nativeValue(column, query.value(0));
    endRead(*this, query);
    return v;
}

std::optional<Dataset::Row> Table::locateRow(int column, const QVariant& value)
{
    const TableDef& def = definition();
    const FieldDef& f = def.fields[column];
    const QVariant stored = toStorage(nativeValue(column, value));
    QString cond;
    if (stored.isNull()) {
        cond = quotedIdentifier(f.name) + QStringLiteral(" IS NULL");
    } else if (f.type == FieldType::AutoInc) {
        cond = QStringLiteral("rowid = ?");
    } else {
        cond = quotedIdentifier(f.name) + QStringLiteral(" = ?");
        // An exact match on a field whose stored index ignores case: let the index find
        // the candidates, then compare exactly.
        if (isAlphaKeyType(f.type))
            for (const IndexDef& ix : def.secondary)
                if (ix.fields.first() == column + 1) {
                    cond = QLatin1Char('(') + quotedIdentifier(f.name) + QStringLiteral(" = ? COLLATE NOCASE AND ") + cond +
                           QLatin1Char(')');
                    break;
                }
    }
    QVariantList values;
    for (int i = int(cond.count(QLatin1Char('?'))); i > 0; --i)
        values << stored;
    const QList<Row> rows = select({cond}, values, true, 1);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

void Table::findNearest(const QVariantList& keys)
{
    if (!isActive())
        throw DbError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    checkBrowseMode();
    if (isEmpty())
        return;
    const TableDef& def = definition();
    const IndexDef* ix = m_indexName.isEmpty() ? &def.primary : def.index(m_indexName);
    QList<int> cols;
    for (int no : ix->fields)
        cols << no - 1;
    const int k = int(qMin(keys.size(), cols.size()));
    const bool primary = m_indexName.isEmpty();

    auto colExpr = [&](int i) {
        const FieldDef& f = def.fields[cols[i]];
        return f.type == FieldType::AutoInc ? QStringLiteral("rowid") : quotedIdentifier(f.name);
    };
    auto coll = [&](int i) {
        return !primary && isAlphaKeyType(def.fields[cols[i]].type) ? kNocase : QString();
    };
    auto isBlank = [&](int i) { return keys[i].isNull() || keys[i].toString().isEmpty(); };

    // Try the longest equal prefix first: (k1 = v1 .. kj-1 = vj-1, kj >= vj) for j = k,
    // then kj > vj for shorter prefixes. Each try is one seek on the index.
    for (int j = k - 1; j >= 0; --j) {
        QStringList conds;
        QVariantList values;
        for (int i = 0; i < j; ++i) {
            if (isBlank(i)) {
                conds << QStringLiteral("(") + colExpr(i) + QStringLiteral(" IS NULL OR ") + colExpr(i) +
                             QStringLiteral(" = '')");
            } else {
                conds << colExpr(i) + QStringLiteral(" = ?") + coll(i);
                values << toStorage(keys[i]);
            }
        }
        if (j == k - 1) {
            if (!isBlank(j)) {
                conds << colExpr(j) + QStringLiteral(" >= ?") + coll(j);
                values << toStorage(keys[j]);
            }
        } else if (isBlank(j)) {
            conds << colExpr(j) + QStringLiteral(" > ''");
        } else {
            conds << colExpr(j) + QStringLiteral(" > ?") + coll(j);
            values << toStorage(keys[j]);
        }
        const QList<Row> rows = select(conds, values, true, 1);
        if (!rows.isEmpty()) {
            goToRow(rows.first());
            return;
        }
    }
    Dataset::last();
}

} // namespace rw
