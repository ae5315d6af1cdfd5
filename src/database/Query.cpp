/*
 * Runs one SQL text against its folder's connection through a QSqlQuery that is prepared once and
 * reused. setSql collects the :name parameters and the tables the text reads, and every setter
 * drops the cached run text and statement through textChanged. translate drops ".db" from table
 * names; for a live query it also rewrites a leading SELECT * so the row identity comes first as
 * __rowid. execPrepared binds every parameter and runs the statement. It prepares again once when
 * a reused statement fails on a reopened connection. readAll names and types the result columns
 * from the table definitions and reads the rows. A live query's edits go through rowwriter to its
 * single table, so prepareOpen must set m_def first.
 */
#include "database/Query.h"

#include "database/Database.h"
#include "database/Engine.h"
#include "database/RowWriter.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace rw {

namespace {
// Alias of the row identity column. A live query reads it as column 0, and the offset keeps it out
// of the visible columns.
const QString kRowid = QStringLiteral("__rowid");

// The tables named after FROM / JOIN (and after commas of a FROM list).
QStringList tablesOf(const QString& sql)
{
    // Takes the text after the first "from" up to where, order, group, having, limit or the end,
    // splits it at commas and keeps each part's first word, without quotes. For example `SELECT *
    // FROM "Appts" a, Staff WHERE x` gives Appts and Staff.
    QStringList out;
    static const QRegularExpression from(
        QStringLiteral(R"(\bfrom\s+(.+?)(?:\bwhere\b|\border\b|\bgroup\b|\bhaving\b|\blimit\b|$))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    auto m = from.match(sql);
    if (!m.hasMatch())
        return out;
    for (QString part : m.captured(1).split(QLatin1Char(','))) {
        part = part.trimmed();
        // Cutting at the first whitespace drops an alias written after the table name.
        part = part.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
        part.remove(QLatin1Char('"'));
        if (!part.isEmpty())
            out << part;
    }
    return out;
}
} // namespace

void Query::setSql(const QString& sql)
{
    if (isActive())
        close();
    m_sql = sql;
    m_paramNames.clear();
    // The lookbehind skips "::" casts and colons inside words. Names that differ only in case are
    // kept once, so "a=:Id or b=:id" yields the single name Id.
    static const QRegularExpression param(QStringLiteral(R"((?<![:\w]):([A-Za-z_]\w*))"));
    for (auto it = param.globalMatch(sql); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!m_paramNames.contains(name, Qt::CaseInsensitive))
            m_paramNames << name;
    }
    m_tables.clear();
    // The tables are taken from the translated text, so "Staff.db" is found as Staff, and only
    // tables with a definition are kept. m_oneTable is set only when the raw text names exactly
    // one table.
    for (const QString& t : tablesOf(translate(m_sql, false)))
        if (const TableDef* d = findTableDef(t))
            m_tables << d;
    const QStringList named = tablesOf(m_sql);
    m_oneTable = named.size() == 1 ? findTableDef(named.first()) : nullptr;
    textChanged();
}

void Query::setLive(bool live)
{
    // Setting the same value again is a no-op, so the prepared statement survives.
    if (live == m_live)
        return;
    if (isActive())
        close();
    m_live = live;
    textChanged();
}

void Query::textChanged()
{
    m_runSql.clear();
    m_preparedFolder.clear();
    m_preparedColumns.clear();
}

// Null unless the query is live and reads exactly one known table.
const TableDef* Query::liveTable() const { return m_live ? m_oneTable : nullptr; }

void Query::setParam(const QString& name, const QVariant& value)
{
    // Matching ignores case, but the value is stored under the spelling used in the SQL, which is
    // the key bindAll reads. An unknown name throws.
    for (const QString& n : m_paramNames)
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            m_params[n] = value;
            return;
        }
    throw LogicError(QStringLiteral("Parameter '%1' not found").arg(name));
}

QVariant Query::bindable(const QVariant& v) { return Dataset::toStorage(v); }

QString Query::translate(const QString& sql, bool live)
{
    QString out = sql;
    static const QRegularExpression quotedFile(QStringLiteral(R"("([A-Za-z_]\w*)\.db")"),
                                               QRegularExpression::CaseInsensitiveOption);
    // The quoted form is handled first, so `"Staff.db"` becomes `"Staff"` with its quotes kept,
    // before the bare Staff.db becomes Staff.
    out.replace(quotedFile, QStringLiteral("\"\\1\""));
    static const QRegularExpression bareFile(QStringLiteral(R"(\b([A-Za-z_]\w*)\.db\b)"),
                                             QRegularExpression::CaseInsensitiveOption);
    out.replace(bareFile, QStringLiteral("\\1"));
    if (live) {
        // The table's own fields, named: an engine may keep the row identity as a column.
        static const QRegularExpression selectStar(QStringLiteral(R"(^\s*select\s+\*\s+from\b)"),
                                                   QRegularExpression::CaseInsensitiveOption);
        QString fields = QStringLiteral("*");
        const QStringList named = tablesOf(out);
        if (const TableDef* def = named.size() == 1 ? findTableDef(named.first()) : nullptr) {
            QStringList names;
            for (const FieldDef& f : def->fields)
                names << quotedIdentifier(f.name);
            fields = names.join(QStringLiteral(", "));
        }
        // Only a SELECT * at the very start is rewritten. For example `select * from Staff`
        // becomes SELECT rowid AS __rowid followed by Staff's fields and FROM Staff.
        out.replace(selectStar, QStringLiteral("SELECT rowid AS ") + kRowid + QStringLiteral(", ") + fields +
                                    QStringLiteral(" FROM"));
    }
    return out;
}

void Query::bindAll(QSqlQuery& q) const
{
    for (const QString& n : m_paramNames) {
        // Every parameter found in the text must have a value before a run. Each value is
        // converted by Dataset::toStorage on the way in.
        if (!m_params.contains(n))
            throw LogicError(QStringLiteral("No value for parameter '%1'").arg(n));
        q.bindValue(QLatin1Char(':') + n, bindable(m_params.value(n)));
    }
}

void Query::setEngineSql(const QString& sql)
{
    if (isActive())
        close();
    m_engineSql = sql;
    textChanged();
}

QString Query::runSql() const
{
    // isNull tells "not yet computed" apart from an empty text; textChanged clears it back to
    // null. A non-empty engine text replaces the query's own.
    if (m_runSql.isNull())
        m_runSql = translate(m_engineSql.isEmpty() ? m_sql : m_engineSql, liveTable() != nullptr);
    return m_runSql;
}

int Query::execSql()
{
    QSqlQuery& q = execPrepared();
    // The count of changed rows is read before finish releases the statement.
    const int changed = q.numRowsAffected();
    q.finish();
    return changed;
}

QSqlQuery& Query::execPrepared()
{
    // True only when a statement already existed before this call; a statement made just now is
    // never retried.
    const bool reused = !m_preparedFolder.isEmpty();
    QSqlQuery* q = &prepared();
    bindAll(*q);
    if (q->exec())
        return *q;
    // A connection closed and opened again since: prepare afresh once. One the server
    // dropped just now is not: the work in hand may have begun on it.
    const QSqlDatabase now = Database::connectionAsIs(databaseName());
    // A fresh statement that fails, or one on a connection the engine reports as lost, throws at
    // once.
    if (!reused || engineOf(now).connectionLost(now))
        throw engineError(now, q->lastError());
    // Clearing the folder makes prepared() build and prepare the statement anew.
    m_preparedFolder.clear();
    m_preparedColumns.clear();
    q = &prepared();
    bindAll(*q);
    if (!q->exec())
        throw engineError(Database::connectionAsIs(databaseName()), q->lastError());
    return *q;
}

void Query::prepareOpen()
{
    m_def = nullptr;
    // Only a live query gets a table definition. readAll uses it for required fields and defaults,
    // and the row writes below use it for the table name.
    if (m_live) {
        m_def = liveTable();
        if (!m_def)
            throw LogicError(QStringLiteral("A live query must read one of Rotawell's tables"));
    }
}

QSqlQuery& Query::prepared()
{
    // The statement belongs to its folder's connection, as opened when it was prepared:
    // one opened again since (after the server dropped it) knows nothing of it.
    const QSqlDatabase db = connection();
    const int opening = Database::opening(db);
    // The statement is prepared again when none exists, when the folder's name changed, or when
    // the connection's opening count differs from the one it was prepared on.
    if (m_preparedFolder.isEmpty() || m_preparedFolder != databaseName() || m_preparedOpening != opening) {
        m_preparedColumns.clear();
        m_prepared = QSqlQuery(db);
        // Forward-only: the rows are read once, in order, without the driver keeping them for
        // going back.
        m_prepared.setForwardOnly(true);
        if (!m_prepared.prepare(engineOf(db).statementText(runSql()))) {
            const QSqlError error = m_prepared.lastError();
            // Clearing the folder makes the next call try to prepare again instead of using a
            // statement that failed.
            m_preparedFolder.clear();
            throw engineError(db, error);
        }
        m_preparedFolder = databaseName();
        m_preparedOpening = opening;
    }
    return m_prepared;
}

// A query is opened again and again (the store's, once per appointment): the statement
// is prepared once per text and connection.
void Query::afterClose()
{
    // finish releases the result rows but keeps the statement prepared for the next open.
    if (m_prepared.isActive())
        m_prepared.finish();
}

QList<Dataset::Row> Query::readAll(const std::function<void(const Cursor&)>& each)
{
    QSqlQuery* q = &execPrepared();
    // An offset of 1 skips the __rowid column that translate put first.
    const int offset = (m_live && m_def) ? 1 : 0;
    // The columns of the prepared statement are named and typed once.
    if (m_columns.isEmpty() && !m_preparedColumns.isEmpty())
        m_columns = m_preparedColumns;
    if (m_columns.isEmpty()) {
        const QSqlRecord rec = q->record();
        // Known fields keep their table types; the tables read are looked up in order.
        const QList<const TableDef*>& defs = m_tables;
        QSet<QString> seen;
        for (int i = offset; i < rec.count(); ++i) {
            Column c;
            c.name = rec.fieldName(i);
            // A join's second ApptID becomes ApptID_1, its third ApptID_2.
            for (int n = 1; seen.contains(c.name.toLower()); ++n)
                c.name = rec.fieldName(i) + QStringLiteral("_%1").arg(n);
            seen.insert(c.name.toLower());
            // The first table that defines the field wins. The lookup uses the engine's name, and
            // a suffixed name such as ApptID_1 is kept as it is, since it no longer matches the
            // definition's name.
            for (const TableDef* d : defs)
                if (const FieldDef* f = d->field(rec.fieldName(i))) {
                    // As defined, whatever case the engine reports it in.
                    if (c.name.compare(f->name, Qt::CaseInsensitive) == 0)
                        c.name = f->name;
                    c.type = f->type;
                    c.size = f->size;
                    if (m_def) {
                        // fieldIndex counts from 0, while isRequired and defaultFor take a 1-based
                        // field number.
                        const int no = d->fieldIndex(f->name) + 1;
                        c.required = d->isRequired(no);
                        c.defaultValue = d->defaultFor(no);
                    }
                    break;
                }
            m_columns << c;
        }
        m_preparedColumns = m_columns;
    }
    QList<Row> rows;
    qint64 serial = 0;
    const int n = int(m_columns.size());
    const Cursor cursor(this, q, offset);
    // With a callback each row is handed to it through the cursor and nothing is kept, so the
    // returned list is empty.
    while (each && q->next())
        each(cursor);
    while (!each && q->next()) {
        Row r;
        // Without a row identity, rows are numbered 0, 1, 2 in reading order.
        r.rowid = offset ? q->value(0).toLongLong() : serial++;
        r.values.reserve(n);
        for (int i = 0; i < n; ++i)
            r.values << q->value(i + offset);
        r.loadedBlobs = ~quint64(0);
        rows << std::move(r);
    }
    // A read that stopped on an engine error must not pass for the end of the rows.
    const QSqlError error = q->lastError();
    // The statement is finished before any throw, so an engine error leaves none running.
    q->finish();
    if (error.isValid())
        throw engineError(Database::connectionAsIs(databaseName()), error);
    return rows;
}

Dataset::Window Query::readFirst(int)
{
    Window w;
    // The window size is ignored: every row is read at once and the window starts at the first
    // row.
    w.rows = readAll();
    w.pos = 0;
    return w;
}

Dataset::Window Query::readLast(int)
{
    Window w;
    w.rows = readAll();
    // For no rows the position is -1.
    w.pos = int(w.rows.size()) - 1;
    return w;
}

Dataset::Window Query::readAt(const Row& anchor, int fallbackPos, int)
{
    Window w;
    w.rows = readAll();
    w.pos = fallbackPos;
    // The anchor row is found again by its rowid; if it is gone, the caller's fallbackPos is used.
    for (int i = 0; i < w.rows.size(); ++i)
        if (w.rows[i].rowid == anchor.rowid) {
            w.pos = i;
            break;
        }
    return w;
}

void Query::forEachRow(const std::function<void(const Cursor&)>& each)
{
    if (isActive())
        throw LogicError(QStringLiteral("The query is open"));
    // The columns are cleared so they are named again from this run's record.
    m_columns.clear();
    prepareOpen();
    // A reader that fails part way leaves no statement running.
    auto finish = qScopeGuard([this] { afterClose(); });
    readAll(each);
}

QVariant Query::Cursor::value(int column) const
{
    // The column is checked against the visible fields, and the offset then skips the rowid column
    // in the raw row.
    if (column < 0 || column >= m_query->fieldCount())
        throw LogicError(QStringLiteral("Column out of range"));
    return m_query->nativeValue(column, m_rows->value(column + m_offset));
}

QVariant Query::valueAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= fieldCount())
        throw LogicError(QStringLiteral("Row or column out of range"));
    return nativeValue(column, rowsHeld()[row].values[column]);
}

QString Query::readOnlyText() const { return QStringLiteral("Cannot modify a read-only dataset"); }

qint64 Query::insertRow(const QVariantList& values)
{
    // Inserts, updates, reads and deletes go through rowwriter on the live table's name, with the
    // columns as readAll named them.
    return rowwriter::insertRow(connection(), m_def->sqlName(), m_columns, values);
}

bool Query::updateRow(qint64 rowid, const QVariantList& values, const QList<int>& changed, const QVariantList& original)
{
    return rowwriter::updateRow(connection(), m_def->sqlName(), m_columns, rowid, values, changed, original);
}

// False for a query that is not live, since it has no table definition.
bool Query::storedColumn(int column) const { return m_def && rowwriter::storedField(m_def->sqlName(), m_columns[column]); }

std::optional<QVariantList> Query::readStored(qint64 rowid)
{
    return rowwriter::readRow(connection(), m_def->sqlName(), m_columns, rowid);
}

void Query::deleteRow(qint64 rowid) { rowwriter::deleteRow(connection(), m_def->sqlName(), rowid); }

} // namespace rw
