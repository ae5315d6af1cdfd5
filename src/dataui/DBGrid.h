#pragma once
// A read-only grid of a table's rows (see TableModel): the table's current row is the
// grid's current row, and a row chosen in the grid becomes the table's current row.
// Rows that cannot be read are not passed over in silence: the grid says so.
#include <QPointer>
#include <QTableView>

namespace rw {

class DataSource;
class TableModel;

class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    // The source's dataset must be a table keyed by one field.
    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    TableModel* tableModel() const { return m_model; }

private:
    void showCurrent(int row);
    void chosen(const QModelIndex& current);
    void tellReadFailed(const QString& text);

    QPointer<DataSource> m_source;
    TableModel* m_model = nullptr;
    bool m_following = false; // the grid is being moved to the table's row
};

} // namespace rw
