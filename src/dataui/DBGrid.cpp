/*
 * Keeps a read-only grid and a table's current row in step both ways. setDataSource builds a
 * TableModel over the table and connects it. The model's current-row signal and its reset move the
 * grid through showCurrent. The grid's own current-row change moves the table through chosen.
 * m_following stops the loop: while showCurrent moves the grid, chosen ignores the signals that
 * move causes.
 */
#include "dataui/DBGrid.h"

#include "database/DataSource.h"
#include "database/TableModel.h"
#include "platform/MessageService.h"

#include <QHeaderView>
#include <QScopedValueRollback>

namespace rw {

DBGrid::DBGrid(QWidget* parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setTabKeyNavigation(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void DBGrid::setDataSource(DataSource* source)
{
    m_source = source;
    auto* table = source ? qobject_cast<Table*>(source->dataset()) : nullptr;
    if (!table)
        throw LogicError(QStringLiteral("A grid shows the rows of a table"));
    // setModel gives the view a new selection model without deleting the old one, so the old one
    // is taken first and deleted after.
    QItemSelectionModel* old = selectionModel();
    delete m_model;
    m_model = new TableModel(table, this);
    setModel(m_model);
    delete old;
    connect(m_model, &TableModel::currentRowChanged, this, &DBGrid::showCurrent);
    // Told once the view has finished asking for rows, not in the middle of its layout.
    connect(m_model, &TableModel::readFailed, this, &DBGrid::tellReadFailed, Qt::QueuedConnection);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { showCurrent(m_model->currentRow()); });
    // This must come after setModel, because only then does selectionModel() return the new
    // model's selection.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { chosen(current); });
    showCurrent(m_model->currentRow());
}

void DBGrid::showCurrent(int row)
{
    // The flag stays true only until this method returns, so the signals fired by setCurrentIndex
    // below do not reach makeCurrent.
    QScopedValueRollback following(m_following, true);
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
        return;
    }
    // This keeps the column the user was in. With no current index the column is -1, and qMax
    // makes it column 0.
    const QModelIndex at = m_model->index(row, qMax(0, currentIndex().column()));
    setCurrentIndex(at);
    scrollTo(at);
}

void DBGrid::tellReadFailed(const QString& text)
{
    Messages::error(tr("Not every row of this list could be read: %1").arg(text));
}

void DBGrid::chosen(const QModelIndex& current)
{
    if (m_following || !current.isValid())
        return;
    try {
        m_model->makeCurrent(current.row());
    } catch (const DbError& e) {
        Messages::error(e.text());
    }
}

} // namespace rw
