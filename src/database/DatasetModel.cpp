/*
 * Presents a Query's rows as a flat, read-only table for Qt views. The constructor subscribes to
 * the query's rowsRead and stateChanged signals, so the views are rebuilt through reset() when the
 * rows or the open state change. reset() records whether the query is open and looks up the query
 * column of each chosen field name. The count, data and header methods answer only while that
 * recorded state is open, and map model columns to query columns through sourceColumn().
 */
#include "database/DatasetModel.h"

namespace rw {

DatasetModel::DatasetModel(Query* query, QObject* parent) : QAbstractTableModel(parent), m_query(query)
{
    // A query reads its rows before it counts as open, and counts as closed before it
    // lets them go: the views are told once the rows and the state agree.
    connect(query, &Dataset::rowsRead, this, [this] {
        // A closed query that was already shown empty is not reset again.
        if (m_query->isActive() || m_active)
            reset();
    });
    connect(query, &Dataset::stateChanged, this, [this] {
        if (m_query->isActive() != m_active)
            reset();
    });
    m_active = query->isActive();
}

void DatasetModel::setFieldNames(const QStringList& names)
{
    m_fieldNames = names;
    reset();
}

void DatasetModel::reset()
{
    beginResetModel();
    // m_query is a QPointer, so a deleted query leaves the model empty rather than dangling.
    m_active = m_query && m_query->isActive();
    m_columns.clear();
    if (m_active)
        for (const QString& name : std::as_const(m_fieldNames))
            m_columns << m_query->fieldIndex(name);
    endResetModel();
}

int DatasetModel::sourceColumn(int column) const
{
    // Past the end of m_columns, for example after a reset while closed, value() gives -1 and the
    // cell stays blank.
    return m_fieldNames.isEmpty() ? column : m_columns.value(column, -1);
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_active)
        return 0;
    return m_query->rowCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_active)
        return 0;
    return m_fieldNames.isEmpty() ? m_query->fieldCount() : int(m_fieldNames.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    // Both counts are 0 while inactive, so every index is rejected then.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int column = sourceColumn(index.column());
    if (column < 0)
        return {};
    const QVariant v = m_query->valueAt(index.row(), column);
    switch (role) {
    case Qt::DisplayRole: return Dataset::displayText(v);
    case Qt::EditRole: return v;
    default: return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (!m_fieldNames.isEmpty())
        return m_fieldNames[section];
    return m_query->column(section).name;
}

} // namespace rw
