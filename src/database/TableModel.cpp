/*
 * Keeps a grid's view of a table in step with the table. The constructor ties the model to the
 * table's state and scroll signals, reload() starts a fresh read through the model's own reader,
 * and readPage() with keep() add rows a page at a time as fetchMore() is called. Rows are held as
 * value lists, with a hash from each row's key text to its row number; currentRow() uses the hash
 * to find the table's current row, and makeCurrent() goes the other way. m_atEnd is shared by
 * every reading path: once it is set, no more rows are offered until reload().
 */
#include "database/TableModel.h"

namespace rw {

TableModel::TableModel(Table* table, QObject* parent) : QAbstractTableModel(parent), m_table(table)
{
    const TableDef& def = table->definition();
    if (def.primary.fields.size() != 1)
        throw LogicError(QStringLiteral("Table '%1' is not keyed by one field").arg(table->tableName()));
    // Field numbers in the definition are 1-based, so a key on field 1 is column 0 of each row.
    m_keyColumn = def.primary.fields.first() - 1;
    m_reader.setTableName(table->tableName());
    m_reader.setIndexName(table->indexName());
    // The reader follows the same master link, so it sees only the detail rows of the master's
    // current row.
    if (table->master())
        m_reader.setMaster(table->master(), table->masterField(), table->detailField());

    // Only Inactive and Browse are acted on; in other states the rows stay as they are until the
    // table returns to Browse.
    connect(table, &Dataset::stateChanged, this, [this](Dataset::State s) {
        if (s == Dataset::State::Inactive)
            clear();
        else if (s == Dataset::State::Browse)
            reload(); // opened, or rows written or dropped
    });
    connect(table, &Dataset::scrolled, this, &TableModel::tableMoved);
    // A table opened before the model sends no change to Browse, so the first read is made here.
    if (table->isActive())
        reload();
}

// Every key comparison and hash look-up goes through this text, so keys from the reader, the table
// and the kept rows meet in one form.
QString TableModel::keyText(const QVariant& v) { return Dataset::toStorage(v).toString(); }

QVariant TableModel::masterKey() const
{
    Dataset* master = m_table->master();
    // A master that is inserting a row has no stored key yet, so no detail rows are selected.
    if (!master || !master->isActive() || master->isEmpty() || master->state() == Dataset::State::Insert)
        return {};
    return master->field(m_table->masterField()).value();
}

void TableModel::clear()
{
    beginResetModel();
    m_reader.close();
    m_rows.clear();
    m_rowOfKey.clear();
    m_atEnd = true;
    endResetModel();
}

void TableModel::reload()
{
    beginResetModel();
    m_reader.close();
    m_rows.clear();
    m_rowOfKey.clear();
    m_atEnd = true;
    // The master's key is noted before reading, so that tableMoved() can tell a later move to
    // another key.
    m_masterKey = m_table && m_table->master() ? masterKey() : QVariant();
    if (m_table && m_table->isActive()) {
        try {
            m_reader.setDatabaseName(m_table->databaseName());
            m_reader.open();
            m_names = m_reader.fieldNames();
            m_pictures.clear();
            for (int i = 0; i < m_reader.fieldCount(); ++i)
                m_pictures << (m_reader.column(i).type == FieldType::Graphic);
            // Set only after a successful open; on failure it stays true, so readPage() returns
            // nothing and the model shows no rows.
            m_atEnd = false;
        } catch (const DbError& e) {
            m_reader.close();
            emit readFailed(e.text());
        }
    }
    // The first page is kept inside the reset, so views see up to kPage rows at once.
    keep(readPage(kPage));
    endResetModel();
}

QList<QVariantList> TableModel::readPage(int rows)
{
    QList<QVariantList> page;
    if (m_atEnd)
        return page;
    try {
        // The reader is this model's, but its master may have moved it: go on from the
        // last row read.
        if (!m_rows.isEmpty()) {
            const QVariant last = m_rows.last().value(m_keyColumn);
            // Stepping on is right only while the reader still sits on the last kept row;
            // otherwise it is put back there by key, and the list ends if that row is gone.
            if (m_reader.eof() || keyText(m_reader.fieldAt(m_keyColumn).value()) != keyText(last)) {
                if (!m_reader.locate(m_names[m_keyColumn], last)) {
                    m_atEnd = true;
                    return page;
                }
            }
        }
        for (int n = 0; n < rows; ++n) {
            // The first row of a fresh read comes from first(); every later row comes from next().
            if (m_rows.isEmpty() && page.isEmpty())
                m_reader.first();
            else
                m_reader.next();
            if (m_reader.eof()) {
                m_atEnd = true;
                break;
            }
            QVariantList values;
            values.reserve(m_reader.fieldCount());
            for (int c = 0; c < m_reader.fieldCount(); ++c)
                values << (m_pictures[c] ? QVariant() : m_reader.fieldAt(c).value());
            page << values;
        }
    } catch (const DbError& e) {
        // The rows read before the failure are kept; the list says it is not whole.
        m_atEnd = true;
        emit readFailed(e.text());
    }
    return page;
}

void TableModel::keep(const QList<QVariantList>& rows)
{
    for (const QVariantList& values : rows) {
        // A row's number is its position in m_rows; a repeated key text would point at the later
        // row.
        m_rowOfKey.insert(keyText(values[m_keyColumn]), int(m_rows.size()));
        m_rows << values;
    }
}

bool TableModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !m_atEnd; }

void TableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_atEnd)
        return;
    const QList<QVariantList> page = readPage(kPage);
    if (page.isEmpty())
        return;
    // With 128 rows kept and a page of 50, rows 128 to 177 are announced before they are added.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.size()) - 1);
    keep(page);
    endInsertRows();
}

int TableModel::currentRow()
{
    if (!m_table || !m_table->isActive() || m_table->isEmpty() || m_table->state() == Dataset::State::Insert)
        return -1;
    const QString key = keyText(m_table->fieldAt(m_keyColumn).value());
    // Pages are read until the key turns up or the rows end, so a current row far down reads every
    // page before it.
    for (;;) {
        const auto it = m_rowOfKey.constFind(key);
        if (it != m_rowOfKey.cend())
            return it.value();
        if (m_atEnd)
            return -1;
        fetchMore();
    }
}

void TableModel::makeCurrent(int row)
{
    // An out-of-range row or a destroyed table leaves the current row unchanged.
    if (!m_table || row < 0 || row >= m_rows.size())
        return;
    m_table->locate(m_names[m_keyColumn], m_rows[row][m_keyColumn]);
}

void TableModel::tableMoved()
{
    if (!m_table || !m_table->isActive())
        return;
    // A detail table moves when its master does: its rows are then another key's.
    if (m_table->master() && keyText(masterKey()) != keyText(m_masterKey))
        reload();
    // Sent after any reload, so the row number refers to the rows now held.
    emit currentRowChanged(currentRow());
}

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TableModel::columnCount(const QModelIndex& parent) const
{
    // Computed columns follow the field columns; a closed table shows none.
    return parent.isValid() || !m_table || !m_table->isActive() ? 0 : int(m_names.size() + m_computed.size());
}

void TableModel::addComputedColumn(const QString& header, const QString& keyField, Computed compute)
{
    // A reset, because the column count changes for every row.
    beginResetModel();
    m_computed.append({header, keyField, std::move(compute)});
    endResetModel();
}

void TableModel::computedChanged()
{
    if (m_computed.isEmpty() || m_rows.isEmpty())
        return;
    // Only the computed columns are marked: with 5 fields and 2 computed columns, columns 5 and 6
    // of every kept row.
    emit dataChanged(index(0, int(m_names.size())), index(int(m_rows.size()) - 1, columnCount() - 1));
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (index.column() >= m_names.size()) {
        const int extra = index.column() - int(m_names.size());
        if (extra >= m_computed.size() || role != Qt::DisplayRole)
            return {};
        const ComputedColumn& c = m_computed[extra];
        // The key field is found by exact name on each call; an unknown name gives an empty cell.
        const int key = int(m_names.indexOf(c.keyField));
        return key < 0 ? QVariant() : c.compute(m_rows[index.row()][key]);
    }
    const QVariant& v = m_rows[index.row()][index.column()];
    switch (role) {
    case Qt::DisplayRole: return Dataset::displayText(v);
    case Qt::EditRole: return v;
    default: return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= m_names.size() + m_computed.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    // A section past the fields is a computed column, counted from m_names.size().
    return section < m_names.size() ? m_names[section] : m_computed[section - m_names.size()].header;
}

} // namespace rw
