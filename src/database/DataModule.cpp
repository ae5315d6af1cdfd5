/*
 * Creates the seven shared tables and a data source for each one, all owned by the module. Each
 * table is given its object name, file and index. The needs table is linked to the customer table,
 * and the invoice details table to the invoices table.
 */
#include "database/DataModule.h"

namespace rw {

namespace {
rw::Table* makeTable(QObject* owner, const char* objectName, const char* file, const char* index)
{
    // Parenting to the owner means the table is deleted along with the module.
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

DataModule::DataModule(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("RTData"));
    m_personnelTable = makeTable(this, "TablePersonal", "personaldetails.DB", "surnamefirstname");
    m_customerTable = makeTable(this, "TableCustomer", "customer.DB", "surnamefirstname");
    m_needsTable = makeTable(this, "TableNeeds", "needs.db", "idxCustID");
    // An empty index name: the settings table, like the appointment table, gets no named index.
    m_settingsTable = makeTable(this, "TableSettings", "settings.DB", "");
    m_invoicesTable = makeTable(this, "TableInvoices", "invoices.DB", "idxInvDate");
    m_invoiceDetailsTable = makeTable(this, "TableInvoiceDetails", "invoicedetails.db", "idxInvUniqueCode");
    m_appointmentTable = makeTable(this, "TableAppoint", "Appointment.db", "");

    m_personnelSource = makeSource(this, "dsPersonal", m_personnelTable);
    m_customerSource = makeSource(this, "dsCustomer", m_customerTable);
    m_needsSource = makeSource(this, "dsNeeds", m_needsTable);
    m_settingsSource = makeSource(this, "dsSettings", m_settingsTable);
    m_invoicesSource = makeSource(this, "dsInvoices", m_invoicesTable);
    m_invoiceDetailsSource = makeSource(this, "dsInvoiceDetails", m_invoiceDetailsTable);
    // This source exists only as a child of the module; nothing keeps a member or accessor for it.
    makeSource(this, "dsTableAppoint", m_appointmentTable);

    // Links the needs table to the customer table through the BusinessUnique and CustomerID
    // fields.
    m_needsTable->setMaster(m_customerTable, QStringLiteral("BusinessUnique"), QStringLiteral("CustomerID"));
    m_invoiceDetailsTable->setMaster(m_invoicesTable, QStringLiteral("InvoiceUniqueCode"),
                                   QStringLiteral("InvoiceUniqueCode"));
}

QList<rw::Table*> DataModule::tables() const
{
    return {m_personnelTable, m_customerTable, m_needsTable, m_settingsTable, m_invoicesTable, m_invoiceDetailsTable, m_appointmentTable};
}

void DataModule::setDataFolder(const QString& dataFolder)
{
    // This only records the folder on each table. It has to run before any table is opened.
    for (rw::Table* t : tables())
        t->setDatabaseName(dataFolder);
}

} // namespace rw
