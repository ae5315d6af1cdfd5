#pragma once
// Making a month's invoices from the rota, without widgets: every client visit that
// starts in the month becomes one line of its client's invoice, priced at the agency's
// hourly rate per carer hour. Money is whole pence throughout; each line is rounded
// half up to the penny and an invoice's total is the sum of its lines.
//
// The work is in two steps so that the user can be asked in between: planMonth() reads
// what would be billed (and what would not, and why); writeMonth() writes the plan's
// invoices, their detail rows and their lines in one transaction.
#include "database/DbError.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace rw::invoices {

// ---------------------------------------------------------------- money

// Pence from an amount written in decimals ("18.5", "12.345"), rounded half up to the
// penny; nullopt for anything that is not a plain non-negative decimal number.
std::optional<qint64> penceFromDecimal(const QString& text);
// The amount with two decimals and no grouping: "1234.50".
QString decimalFromPence(qint64 pence);
// The hourly rate as a stored amount of money (a number, or text that reads as one),
// in pence. nullopt when it is missing or not an amount.
std::optional<qint64> ratePenceFromStored(const QVariant& stored);
// What minutes × carers cost at the rate: rounded half up to the penny.
qint64 lineAmount(qint64 minutes, int carers, qint64 ratePence);
// Minutes as hours with two decimals ("1.50").
QString hoursText(qint64 minutes);

// ---------------------------------------------------------------- the month's plan

// A visit as it is billed.
struct InvoiceLine
{
    QString apptId;
    QDate startDate;
    QTime startTime;
    QDate endDate;
    QTime endTime;
    QStringList carers; // the schedules the visit is on, in name order
    qint64 minutes = 0; // of the visit, once
    qint64 ratePence = 0;
    qint64 amountPence = 0;
};

// One client's invoice for the month.
struct ClientInvoice
{
    int clientId = 0;
    QString clientName;
    bool clientDeleted = false; // the client's record is gone; the name is the visit's
    QString code;               // the invoice number (InvoiceUniqueCode)
    QList<InvoiceLine> lines;
    qint64 totalPence() const;
    qint64 carerMinutes() const; // visit minutes × carers, summed
};

// A client whose month is already invoiced, and the invoice that has it.
struct SkippedClient
{
    int clientId = 0;
    QString clientName;
    QString code;
};

// A visit that is not billed, and why.
struct UnbilledVisit
{
    int clientId = 0;
    QString clientName;
    QString apptId;
    QDate startDate;
    QString reason;
};

struct MonthPlan
{
    int year = 0;
    int month = 0;
    qint64 ratePence = 0;
    QList<ClientInvoice> invoices;
    QList<SkippedClient> skipped;
    QList<UnbilledVisit> unbilled;
    qint64 totalPence() const;
    // The summary the user is asked about before anything is written.
    QString summary() const;
};

// Why a month cannot be planned (no rate set, an invoice number that cannot be counted
// on): a message for the user.
class PlanError : public std::runtime_error
{
public:
    explicit PlanError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// "JANUARY 2024".
QString monthTitle(int year, int month);

// The agency's hourly rate in pence, as stored in the settings row. Throws PlanError
// when none is set, DbError when it cannot be read.
qint64 storedHourlyRate(const QString& dataFolder);

// Reads the month's client visits and the invoices already made, and plans one invoice
// per client not yet invoiced for the month, numbered on from firstNumber (the
// number's last digits count up; numbers already used are passed over). Throws
// PlanError or DbError; writes nothing.
MonthPlan planMonth(const QString& dataFolder, int year, int month, const QString& firstNumber, qint64 ratePence);

// Writes the plan's invoices: each its "invoices.DB" row, its "invoicedetails.db" row
// (not paid) and its lines, all in one transaction. Throws DbError, having written
// nothing, when any of it fails or when a client of the plan has been invoiced for the
// month meanwhile.
void writeMonth(const QString& dataFolder, const MonthPlan& plan);

// ---------------------------------------------------------------- stored invoices

// What the invoice list shows of an invoice beside its own fields.
struct InvoiceStanding
{
    QString clientName;
    qint64 totalPence = 0;
    bool paid = false;
};
// Throws DbError.
InvoiceStanding invoiceStanding(const QString& dataFolder, const QString& code);

// An invoice as it prints and exports: its lines as they were billed, the client as
// the customer table has them now (or, when the client has been deleted, the name the
// visits kept and no address).
struct StoredInvoice
{
    QString code;
    int clientId = 0;
    int year = 0;
    int month = 0;
    QString clientName;
    QStringList address; // the lines of the client's address
    bool paid = false;
    QDate paidDate;
    QString paidMethod;
    QList<InvoiceLine> lines;
    qint64 totalPence() const;
};

// Stands for the address of a client whose record is gone.
QString addressNotAvailable();

// The invoice with this number; nullopt when there is none. Throws DbError.
std::optional<StoredInvoice> loadInvoice(const QString& dataFolder, const QString& code);
// The month's invoices, in the order they were made. Throws DbError.
QList<StoredInvoice> loadMonth(const QString& dataFolder, int year, int month);

// The agency as its invoices are headed: name, one office line, logo.
struct AgencyHeading
{
    QString name;
    QString officeLine;
    QByteArray logo; // the stored picture field
};
AgencyHeading loadAgency(const QString& dataFolder);

// The invoices' lines for the accountant: UTF-8 CSV, one header row, a row per line
// with its invoice's fields, ISO dates, amounts with two decimals.
QByteArray exportCsv(const QList<StoredInvoice>& invoices);
QStringList csvHeader();

// The statements above that look rows up by a field (every one but those on the
// settings table's one row and the inserts), so that their plans can be checked.
QStringList lookupStatements();

} // namespace rw::invoices
