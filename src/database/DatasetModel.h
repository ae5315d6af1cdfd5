#pragma once
// A read-only item model over a query's result, for grids and lists: one row per row
// of the result, one column per field (or per field of a chosen list), the field names
// as headers. Display text is a field's text (Field::asString); the edit role gives the
// value itself. The model is reset whenever the query reads its rows (opens, is
// refreshed, closes).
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

    // The fields shown, in this order; empty: every field of the result. A name the
    // result does not have is a programming mistake: its column stays blank.
    void setFieldNames(const QStringList& names);
    QStringList fieldNames() const { return m_fieldNames; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void reset();
    // The query's column shown in a model column; -1 for a name the result lacks.
    int sourceColumn(int column) const;

    QPointer<Query> m_query;
    QStringList m_fieldNames;
    QList<int> m_columns; // the chosen fields' columns, found when the rows are read
    bool m_active = false; // the query was open when the views were last told
};

} // namespace rw
