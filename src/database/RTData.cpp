#include "database/RTData.h"

TRTData* RTData = nullptr;

namespace {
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
    TablePersonal = makeTable(this, "TablePersonal", "personaldetails.DB", "surnamefirstname");
    TableCustomer = makeTable(this, "TableCustomer", "customer.DB", "surnamefirstname");
    TableNeeds = makeTable(this, "TableNeeds", "needs.db", "idxCustID");
    TableSettings = makeTable(this, "TableSettings", "settings.DB", "");
    TableInvoices = makeTable(this, "TableInvoices", "invoices.DB", "idxInvDate");
    TableInvoiceDetails = makeTable(this, "TableInvoiceDetails", "invoicedetails.db", "idxInvUniqueCode");
    TableAppoint = makeTable(this, "TableAppoint", "Appointment.db", "");

    dsPersonal = makeSource(this, "dsPersonal", TablePersonal);
    dsCustomer = makeSource(this, "dsCustomer", TableCustomer);
    dsNeeds = makeSource(this, "dsNeeds", TableNeeds);
    dsSettings = makeSource(this, "dsSettings", TableSettings);
    dsInvoices = makeSource(this, "dsInvoices", TableInvoices);
    dsInvoiceDetails = makeSource(this, "dsInvoiceDetails", TableInvoiceDetails);
    dsTableAppoint = makeSource(this, "dsTableAppoint", TableAppoint);

    TableNeeds->setMaster(TableCustomer, QStringLiteral("BusinessUnique"), QStringLiteral("CustomerID"));
    TableInvoiceDetails->setMaster(TableInvoices, QStringLiteral("InvoiceUniqueCode"),
                                   QStringLiteral("InvoiceUniqueCode"));
}

QList<rw::Table*> TRTData::tables() const
{
    return {TablePersonal, TableCustomer, TableNeeds, TableSettings, TableInvoices, TableInvoiceDetails, TableAppoint};
}

void TRTData::setDataFolder(const QString& dataFolder)
{
    for (rw::Table* t : tables())
        t->setDatabaseName(dataFolder);
}
