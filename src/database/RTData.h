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

    rw::Table* TablePersonal;
    rw::Table* TableCustomer;
    rw::Table* TableNeeds;
    rw::Table* TableSettings;
    rw::Table* TableInvoices;
    rw::Table* TableInvoiceDetails;
    rw::Table* TableAppoint;

    rw::DataSource* dsPersonal;
    rw::DataSource* dsCustomer;
    rw::DataSource* dsNeeds;
    rw::DataSource* dsSettings;
    rw::DataSource* dsInvoices;
    rw::DataSource* dsInvoiceDetails;
    rw::DataSource* dsTableAppoint;

    // In the order the main window assigns their location.
    QList<rw::Table*> tables() const;
    void setDataFolder(const QString& dataFolder); // throws DbError
};

// The single instance, made at start-up.
extern TRTData* RTData;
