#pragma once
// The data module: the seven tables the sections share and their data sources,
// named, ordered and linked as the sections expect. Every table starts on the alias
// "RWL"; the main window sets the data folder on each before any is opened.
#include "database/DataSource.h"
#include "database/Table.h"

namespace rw {

// Form name: TRTData.
class DataModule : public QObject
{
    Q_OBJECT
public:
    explicit DataModule(QObject* parent = nullptr);

    rw::Table* personnelTable() const { return m_personnelTable; }
    rw::Table* customerTable() const { return m_customerTable; }
    rw::Table* needsTable() const { return m_needsTable; }
    rw::Table* settingsTable() const { return m_settingsTable; }
    rw::Table* invoicesTable() const { return m_invoicesTable; }
    rw::Table* invoiceDetailsTable() const { return m_invoiceDetailsTable; }
    rw::Table* appointmentTable() const { return m_appointmentTable; }

    rw::DataSource* personnelSource() const { return m_personnelSource; }
    rw::DataSource* customerSource() const { return m_customerSource; }
    rw::DataSource* needsSource() const { return m_needsSource; }
    rw::DataSource* settingsSource() const { return m_settingsSource; }
    rw::DataSource* invoicesSource() const { return m_invoicesSource; }
    rw::DataSource* invoiceDetailsSource() const { return m_invoiceDetailsSource; }

    // In the order the main window assigns their location.
    QList<rw::Table*> tables() const;
    void setDataFolder(const QString& dataFolder); // throws DbError

private:
    rw::Table* m_personnelTable;
    rw::Table* m_customerTable;
    rw::Table* m_needsTable;
    rw::Table* m_settingsTable;
    rw::Table* m_invoicesTable;
    rw::Table* m_invoiceDetailsTable;
    rw::Table* m_appointmentTable;
    rw::DataSource* m_personnelSource;
    rw::DataSource* m_customerSource;
    rw::DataSource* m_needsSource;
    rw::DataSource* m_settingsSource;
    rw::DataSource* m_invoicesSource;
    rw::DataSource* m_invoiceDetailsSource;
};

} // namespace rw
