/*
 * Relays a dataset's data and state signals and puts a browsing dataset into edit mode on request.
 */
#include "database/DataSource.h"

#include "database/Dataset.h"

namespace rw {

void DataSource::setDataset(Dataset* dataset)
{
    // Drops the links to the old dataset, so its signals no longer reach this source's controls.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset) {
        m_connections << connect(dataset, &Dataset::dataChanged, this, &DataSource::dataChanged);
        m_connections << connect(dataset, &Dataset::stateChanged, this, &DataSource::stateChanged);
    }
    // Both signals fire even when the dataset is null, so bound controls refresh for the new
    // dataset.
    emit stateChanged();
    emit dataChanged();
}

bool DataSource::ensureEditing()
{
    if (!m_dataset || !m_dataset->isActive())
        return false;
    auto s = m_dataset->state();
    if (s == Dataset::State::Edit || s == Dataset::State::Insert)
        return true;
    m_dataset->edit();
    return true;
}

} // namespace rw
