#pragma once
// A read-only item model over a query's result, for grids and lists: one row per row
// of the result, one column per field, the field names as headers. Display text is a
// field's text (Field::asString); the edit role gives the value itself. The model is
// reset whenever the query reads its rows (opens, is refreshed, closes).
#include "database/Query.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace rw {

class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DatasetModel(Query* query, QObject* parent = nullptr);
    Query* query() const { return m_query; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QPointer<Query> m_query;
};

} // namespace rw
