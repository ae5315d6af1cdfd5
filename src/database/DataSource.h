#pragma once
// A data source connects a dataset to the controls that show its current row.
#include <QObject>
#include <QPointer>

namespace rw {

class Dataset;

class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr) : QObject(parent) {}
    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return m_dataset; }

    // True when the dataset can take a value now: typing into a bound control puts a
    // browsing dataset into edit mode.
    bool ensureEditing();

signals:
    void dataChanged();      // refresh the controls
    void stateChanged();     // browse / edit / insert / closed

private:
    QPointer<Dataset> m_dataset;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace rw
