#pragma once
// The data module: the seven tables the sections share and their data sources,
// named, ordered and linked as the sections expect. Every table starts on the alias
// "RWL"; the main window sets the data folder on each before any is opened.
#include "database/DataSource.h"
#include "database/Table.h"

class TRTData : public QObject
{
    Q_OBJECT
public:
    explicit TRTData(QObject* parent = nullptr);

    rw::Table* TablePersonal() const { return m_TablePersonal; }
    rw::Table* TableCustomer() const { return m_TableCustomer; }
    rw::Table* TableNeeds() const { return m_TableNeeds; }
    rw::Table* TableSettings() const { return m_TableSettings; }
    rw::Table* TableInvoices() const { return m_TableInvoices; }
    rw::Table* TableInvoiceDetails() const { return m_TableInvoiceDetails; }
    rw::Table* TableAppoint() const { return m_TableAppoint; }

    rw::DataSource* dsPersonal() const { return m_dsPersonal; }
    rw::DataSource* dsCustomer() const { return m_dsCustomer; }
    rw::DataSource* dsNeeds() const { return m_dsNeeds; }
    rw::DataSource* dsSettings() const { return m_dsSettings; }
    rw::DataSource* dsInvoices() const { return m_dsInvoices; }
    rw::DataSource* dsInvoiceDetails() const { return m_dsInvoiceDetails; }
    rw::DataSource* dsTableAppoint() const { return m_dsTableAppoint; }

    // In the order the main window assigns their location.
    QList<rw::Table*> tables() const;
    void setDataFolder(const QString& dataFolder); // throws DbError

private:
    rw::Table* m_TablePersonal;
    rw::Table* m_TableCustomer;
    rw::Table* m_TableNeeds;
    rw::Table* m_TableSettings;
    rw::Table* m_TableInvoices;
    rw::Table* m_TableInvoiceDetails;
    rw::Table* m_TableAppoint;
    rw::DataSource* m_dsPersonal;
    rw::DataSource* m_dsCustomer;
    rw::DataSource* m_dsNeeds;
    rw::DataSource* m_dsSettings;
    rw::DataSource* m_dsInvoices;
    rw::DataSource* m_dsInvoiceDetails;
    rw::DataSource* m_dsTableAppoint;
};
