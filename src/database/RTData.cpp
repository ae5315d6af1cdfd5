/*
 * Builds the data module's seven tables and a data source for each, all owned by the module so Qt
 * deletes them with it. Each table gets its object name, its file and its ordering index, and its
 * source is tied to it. Two master links make needs follow the current customer and invoice
 * details the current invoice. setDataFolder then hands one folder to every table in the order
 * tables() lists them.
 */
#include "database/RTData.h"

namespace {
// An empty index name, as given for settings and appointments, is passed on as it is.
rw::Table* makeTable(QObject* owner, const char* objectName, const char* file, const char* index)
{
    auto* t = new rw::Table(owner);
    t->setObjectName(QString::fromLatin1(objectName));
    t->setTableName(QString::fromLatin1(file));
    t->setIndexName(QString::fromLatin1(index));
    return t;
}

rw::DataSource* makeSource(QObject* owner, const char* objectName, rw::Table* table)
{
    auto* ds = new rw::DataSource(owner);
    ds->setObjectName(QString::fromLatin1(objectName));
    ds->setDataset(table);
    return ds;
}
} // namespace

TRTData::TRTData(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("RTData"));
    m_TablePersonal = makeTable(this, "TablePersonal", "personaldetails.DB", "surnamefirstname");
    m_TableCustomer = makeTable(this, "TableCustomer", "customer.DB", "surnamefirstname");
    m_TableNeeds = makeTable(this, "TableNeeds", "needs.db", "idxCustID");
    m_TableSettings = makeTable(this, "TableSettings", "settings.DB", "");
    m_TableInvoices = makeTable(this, "TableInvoices", "invoices.DB", "idxInvDate");
    m_TableInvoiceDetails = makeTable(this, "TableInvoiceDetails", "invoicedetails.db", "idxInvUniqueCode");
    m_TableAppoint = makeTable(this, "TableAppoint", "Appointment.db", "");

    m_dsPersonal = makeSource(this, "dsPersonal", m_TablePersonal);
    m_dsCustomer = makeSource(this, "dsCustomer", m_TableCustomer);
    m_dsNeeds = makeSource(this, "dsNeeds", m_TableNeeds);
    m_dsSettings = makeSource(this, "dsSettings", m_TableSettings);
    m_dsInvoices = makeSource(this, "dsInvoices", m_TableInvoices);
    m_dsInvoiceDetails = makeSource(this, "dsInvoiceDetails", m_TableInvoiceDetails);
    m_dsTableAppoint = makeSource(this, "dsTableAppoint", m_TableAppoint);

    // Each link names one field of the master table and one of the detail table, so the detail
    // table follows the master's current row.
    m_TableNeeds->setMaster(m_TableCustomer, QStringLiteral("BusinessUnique"), QStringLiteral("CustomerID"));
    m_TableInvoiceDetails->setMaster(m_TableInvoices, QStringLiteral("InvoiceUniqueCode"),
                                   QStringLiteral("InvoiceUniqueCode"));
}

QList<rw::Table*> TRTData::tables() const
{
    return {m_TablePersonal, m_TableCustomer, m_TableNeeds, m_TableSettings, m_TableInvoices, m_TableInvoiceDetails, m_TableAppoint};
}

// If a table throws part way, the tables before it already have the new folder and those after it
// keep the old one.
void TRTData::setDataFolder(const QString& dataFolder)
{
    for (rw::Table* t : tables())
        t->setDatabaseName(dataFolder);
}
