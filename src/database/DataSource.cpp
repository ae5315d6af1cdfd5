#include "database/DataSource.h"

#include "database/Dataset.h"

namespace rw {

void DataSource::setDataset(Dataset* dataset)
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset) {
        m_connections << connect(dataset, &Dataset::dataChanged, this, &DataSource::dataChanged);
        m_connections << connect(dataset, &Dataset::scrolled, this, &DataSource::masterScrolled);
        m_connections << connect(dataset, &Dataset::stateChanged, this, [this](Dataset::State s) {
            emit stateChanged();
            // A master that begins or drops a new row has no key for its details yet.
            if (s == Dataset::State::Insert || s == Dataset::State::Browse)
                emit masterScrolled();
        });
    }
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
    if (!m_autoEdit)
        return false;
    m_dataset->edit();
    return true;
}

} // namespace rw
