#pragma once
// A read-only item model over a table, for grids: the table's rows in its index order
// (for a detail table, those of its master's current row), one column per field, the
// field names as headers. Display text is a field's text (Field::asString); the edit
// role gives the value itself; pictures are not read.
//
// The rows are read through a cursor of the model's own on the same table, order and
// master, a page at a time as the view asks for them (canFetchMore / fetchMore), so a
// grid costs what it shows and showing rows never moves the table's current row. The
// model reads afresh when the table opens or closes, when it leaves edit or insert mode
// and when its master moves to another key.
//
// The table's rows are told apart by its primary key, which must be one field (every
// table but the schedule links).
#include "database/Table.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <functional>

namespace rw {

class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TableModel(Table* table, QObject* parent = nullptr);
    Table* table() const { return m_table; }

    // The row of the table's current row, read up to it when it lies beyond the rows
    // read so far; -1 when the table has none (closed, empty, a row being inserted).
    int currentRow();
    // Makes a row of the model the table's current row. Throws DbError.
    void makeCurrent(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;

    // Columns worked out from a row's key field, shown after the table's own (what a
    // row stands for in other tables: a client's name, an amount). Each is asked only
    // for the rows a view shows.
    using Computed = std::function<QVariant(const QVariant& key)>;
    void addComputedColumn(const QString& header, const QString& keyField, Computed compute);
    // Rows were written past the table (in one transaction of their own): the rows
    // are read again.
    void reread() { reload(); }
    // The computed columns' values may have changed: the views ask again.
    void computedChanged();
    void fetchMore(const QModelIndex& parent = {}) override;

    // Rows read per page.
    static constexpr int kPage = 128;

signals:
    // The table's current row is now at this row of the model (-1: none).
    void currentRowChanged(int row);
    // Reading the rows failed: the rows read so far stay, and no more are offered
    // until the model reads afresh. The engine's text.
    void readFailed(const QString& text);

private:
    void reload();
    void clear();
    void tableMoved();
    // The master's key that selects the detail rows; invalid when there is none.
    QVariant masterKey() const;
    // Up to `rows` rows after the last one kept; a failed read ends the rows and is told.
    QList<QVariantList> readPage(int rows);
    void keep(const QList<QVariantList>& rows);
    static QString keyText(const QVariant& v);

    QPointer<Table> m_table;
    Table m_reader;
    int m_keyColumn = -1;
    QStringList m_names;
    QList<bool> m_pictures; // columns that are not read
    QList<QVariantList> m_rows;
    QHash<QString, int> m_rowOfKey;
    bool m_atEnd = true;
    QVariant m_masterKey;
    struct ComputedColumn
    {
        QString header;
        QString keyField;
        Computed compute;
    };
    QList<ComputedColumn> m_computed;
};

} // namespace rw
