/*
 * Turns a month of client visits into priced, numbered invoices, writes them to the database, and
 * reads stored invoices back for display and CSV export. planMonth reads the month's visit rows,
 * grouped by client and then by visit. It drops clients already invoiced for that month and visits
 * with bad times or an existing invoice line, prices each visit per carer at one hourly rate, and
 * takes codes from Numbering that no stored invoice uses. writeMonth inserts a planned month in
 * one transaction, after checking again that no client was invoiced meanwhile. Money is held as
 * whole pence throughout, and its text conversions round half up.
 */
#include "invoices/Invoicing.h"

#include "database/Database.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace rw::invoices {

namespace {

// Upper-case month names used by monthTitle, indexed by month number minus one.
const QStringList kMonths{QStringLiteral("JANUARY"),   QStringLiteral("FEBRUARY"), QStringLiteral("MARCH"),
                          QStringLiteral("APRIL"),     QStringLiteral("MAY"),      QStringLiteral("JUNE"),
                          QStringLiteral("JULY"),      QStringLiteral("AUGUST"),   QStringLiteral("SEPTEMBER"),
                          QStringLiteral("OCTOBER"),   QStringLiteral("NOVEMBER"), QStringLiteral("DECEMBER")};

// Longest invoice code, in characters, that Numbering accepts or hands out; a number that grows
// past it stops planning with a PlanError.
constexpr int kCodeSize = 6;

// The month's client visits, one row per schedule the visit is on, with the client's
// record where it still exists and the invoice that already bills the visit, if any.
const char* const kMonthVisits =
    "SELECT a.ClientID, a.ClientName, g.ApptID, g.StartDate, g.StartTime, g.EndDate, g.EndTime, l.SchedName,\n"
    "       c.BusinessUnique, c.Firstname, c.Surname, c.BusinessName,\n"
    "       (SELECT il.InvoiceUniqueCode FROM invoicelines il WHERE il.ApptID = g.ApptID LIMIT 1)\n"
    "FROM GroupAppt g\n"
    "JOIN appointment a ON a.ApptID = g.ApptID\n"
    "JOIN GroupLink l ON l.ApptID = g.ApptID COLLATE NOCASE AND l.ApptID = g.ApptID\n"
    "LEFT JOIN customer c ON c.BusinessUnique = a.ClientID\n"
    "WHERE g.StartDate >= :d1 AND g.StartDate < :d2 AND a.ClientID <> 0\n"
    "ORDER BY a.ClientID, g.StartDate, g.StartTime, g.ApptID, l.SchedName";

// The invoices of a year; the month is compared as a number, so "1" and "01" agree.
const char* const kYearInvoices = "SELECT InvoiceCustNumber, InvoiceDateMonth, InvoiceUniqueCode FROM invoices\n"
                                  "WHERE InvoiceDateYear = :year COLLATE NOCASE";

// Any row back means the code is in use in either table, compared without regard to case; the
// LIMIT applies to the whole union, so at most one row comes back.
const char* const kCodeUsed =
    "SELECT 1 FROM invoices WHERE InvoiceUniqueCode = :code1 COLLATE NOCASE\n"
    "UNION ALL SELECT 1 FROM invoicedetails WHERE InvoiceUniqueCode = :code2 COLLATE NOCASE LIMIT 1";

// The first settings row's hourly rate, which storedHourlyRate turns into pence.
const char* const kRate = "SELECT PricePerHour FROM settings ORDER BY SettingsUnique LIMIT 1";

// Builds a forward-only prepared query on the given connection; a statement the engine rejects
// becomes an engineError exception rather than a query left unprepared.
QSqlQuery prepared(const QSqlDatabase& db, const char* sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QString::fromLatin1(sql)))
        throw engineError(db, q.lastError());
    return q;
}

// Executes a prepared query and turns failure into an engineError exception, so callers only check
// for errors that arise while stepping through rows.
void run(QSqlQuery& q, const QSqlDatabase& db)
{
    if (!q.exec())
        throw engineError(db, q.lastError());
}

// Only the first ten characters are read, so a stored date with a time after it still parses;
// anything else gives an invalid date, which visitPeriod rejects.
QDate dateOf(const QVariant& v) { return QDate::fromString(v.toString().left(10), Qt::ISODate); }
// Text that is not an ISO time, such as an empty value, gives an invalid time, which visitPeriod
// reads as midnight.
QTime timeOf(const QVariant& v) { return QTime::fromString(v.toString(), Qt::ISODateWithMs); }

// The visit's minutes under the rule every appointment keeps (an end at midnight is the
// end of its day); the rule's own message when the stored period breaks it.
struct Period
{
    // Whole minutes, rounded to the nearest minute; zero whenever fault is set.
    qint64 minutes = 0;
    // Empty when the period is sound, else the message shown against the unbilled visit.
    QString fault;
};

// A missing time counts as 00:00, and an end within the first second of the day becomes 23:59:59.
// Dates must be valid and must not run backwards, and a same-day visit must end after it starts.
// Example: 22:00 to 00:00 on one date gives 7199 seconds plus the closing second, 7200, so 120
// minutes; 09:00 to 09:44:30 gives 2670 seconds and (2670 + 30) / 60 = 45 minutes.
Period visitPeriod(const QDate& startDate, const QTime& startTime, const QDate& endDate, const QTime& endTime)
{
    const QTime start = startTime.isValid() ? startTime : QTime(0, 0);
    QTime end = endTime.isValid() ? endTime : QTime(0, 0);
    if (end <= QTime(0, 0, 0, 999))
        end = QTime(23, 59, 59);
    if (!startDate.isValid() || !endDate.isValid() || endDate < startDate)
        return {0, QStringLiteral("Invalid start and end dates")};
    if (startDate == endDate && !(start < end))
        return {0, QStringLiteral("Invalid start and end times")};
    // Clock time, as the rota shows it: a night when the clocks change is not billed
    // an hour short or long, and no time zone is consulted per visit.
    qint64 seconds = startDate.daysTo(endDate) * 86400 + start.secsTo(end);
    // 23:59:59 stands for the day's end: the last second is part of the visit.
    if (end == QTime(23, 59, 59))
        seconds += 1;
    return {(seconds + 30) / 60, {}};
}

// Picks the display name from the customer columns: first name and surname joined, else the
// business name, else the name stored on the appointment. planMonth calls it only when the
// customer record exists.
QString clientNameOf(const QSqlQuery& q)
{
    const QString person =
        (q.value(9).toString().trimmed() + QLatin1Char(' ') + q.value(10).toString().trimmed()).trimmed();
    if (!person.isEmpty())
        return person;
    const QString business = q.value(11).toString().trimmed();
    return business.isEmpty() ? q.value(1).toString().trimmed() : business;
}

// The numbers counted on from the one the user gave: its last digits count up, keeping
// their width, and whatever comes before them stays.
class Numbering
{
public:
    // Example: " ab0099 " is trimmed and upper-cased to "AB0099", giving prefix "AB", width 4 and
    // next 99; the lazy prefix leaves every trailing digit to the number. Empty text, text without
    // trailing digits, or text longer than kCodeSize throws PlanError.
    explicit Numbering(const QString& first)
    {
        const QString text = first.trimmed().toUpper();
        if (text.isEmpty())
            throw PlanError(QStringLiteral("Enter the number of the first invoice."));
        static const QRegularExpression digitsAtEnd(QStringLiteral("^(.*?)(\\d+)$"));
        const QRegularExpressionMatch m = digitsAtEnd.match(text);
        if (!m.hasMatch())
            throw PlanError(QStringLiteral("The invoice number %1 does not end in digits, so the month's invoices "
                                           "cannot be numbered on from it.")
                                .arg(text));
        m_prefix = m.captured(1);
        m_width = int(m.capturedLength(2));
        if (text.size() > kCodeSize)
            throw PlanError(tooLong(text));
        m_next = m.captured(2).toLongLong();
    }

    // Returns the current number and moves on by one. The digits are zero-padded to the first
    // number's width but may grow past it, so "A99999" is followed by "A100000". That code is
    // longer than kCodeSize and throws PlanError, and so does every later call, since the count
    // has already moved on.
    QString take()
    {
        const QString code = m_prefix + QStringLiteral("%1").arg(m_next++, m_width, 10, QLatin1Char('0'));
        if (code.size() > kCodeSize)
            throw PlanError(tooLong(code));
        return code;
    }

private:
    static QString tooLong(const QString& code)
    {
        return QStringLiteral("The invoice number %1 is longer than the %2 characters an invoice number holds.")
            .arg(code)
            .arg(kCodeSize);
    }
    // Text before the trailing digits, kept unchanged on every code.
    QString m_prefix;
    // Digit count of the first number, the least width of every code's digits.
    int m_width = 1;
    // The number the next take() uses.
    qint64 m_next = 0;
};

// The clients already invoiced for the month, with the invoice that has them.
QHash<int, QString> invoicedClients(const QSqlDatabase& db, int year, int month)
{
    // The year is bound as text and matched without regard to case. The month column is trimmed
    // and read as a number below, so "3", "03" and " 3" all match month 3, and a month that is not
    // a number never matches.
    QSqlQuery q = prepared(db, kYearInvoices);
    q.bindValue(QStringLiteral(":year"), QString::number(year));
    run(q, db);
    // Keyed by client number; when a client has two invoices for the month, the one read last is
    // kept.
    QHash<int, QString> out;
    while (q.next()) {
        bool ok = false;
        if (q.value(1).toString().trimmed().toInt(&ok) == month && ok)
            out.insert(q.value(0).toInt(), q.value(2).toString());
    }
    // Errors met while stepping through rows show only here, after next() has returned false.
    if (q.lastError().isValid())
        throw engineError(db, q.lastError());
    return out;
}

} // namespace

// ---------------------------------------------------------------- money

std::optional<qint64> penceFromDecimal(const QString& text)
{
    // Accepts only unsigned digits with an optional point and fraction; at most 15 whole digits
    // keeps whole * 100 inside qint64. The third fraction digit rounds half up and later digits
    // are ignored: "12.345" gives 1234 + 1 = 1235, "7" gives 700 and ".5" gives 50, while "." and
    // "-1" give nothing.
    static const QRegularExpression decimal(QStringLiteral("^(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = decimal.match(text.trimmed());
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(2) == 0) || m.capturedLength(1) > 15)
        return std::nullopt;
    const QString fraction = m.captured(2) + QStringLiteral("000");
    qint64 pence = m.captured(1).toLongLong() * 100 + fraction.left(2).toLongLong();
    if (fraction.at(2) >= QLatin1Char('5'))
        ++pence;
    return pence;
}

// A negative amount gets a leading minus on its magnitude, so -5 gives "-0.05" and 123456 gives
// "1234.56".
QString decimalFromPence(qint64 pence)
{
    const QString sign = pence < 0 ? QStringLiteral("-") : QString();
    const qint64 whole = pence < 0 ? -pence : pence;
    return sign + QString::number(whole / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(whole % 100, 2, 10, QLatin1Char('0'));
}

// Null or absent values and negative or out-of-range amounts give nothing.
std::optional<qint64> ratePenceFromStored(const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return std::nullopt;
    switch (stored.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // The shortest text that reads back as the stored number is the amount typed.
        const double value = stored.toDouble();
        // The negated test also turns away NaN, which compares false with every number.
        if (!(value >= 0) || value > 1e12)
            return std::nullopt;
        // Example: a stored 12.5 becomes the text "12.5" and then 1250 pence, rounded by the same
        // rule as a typed amount.
        return penceFromDecimal(QString::number(value, 'f', QLocale::FloatingPointShortest));
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const qint64 value = stored.toLongLong();
        if (value < 0 || value > 1'000'000'000'000LL)
            return std::nullopt;
        // Whole units of currency, so 15 becomes 1500 pence.
        return value * 100;
    }
    // Text and any other type are parsed as a typed amount.
    default: return penceFromDecimal(stored.toString());
    }
}

// Rounds to the nearest penny, half up. Example: 50 minutes, 1 carer at 1250 pence gives (62500 +
// 30) / 60 = 1042; 45 minutes, 2 carers at 1800 gives 162030 / 60 = 2700.
qint64 lineAmount(qint64 minutes, int carers, qint64 ratePence)
{
    return (minutes * carers * ratePence + 30) / 60;
}

// Hours to two places, rounded half up: 45 minutes gives (4500 + 30) / 60 = 75, shown as "0.75";
// 50 minutes gives 83, shown as "0.83".
QString hoursText(qint64 minutes) { return decimalFromPence((minutes * 100 + 30) / 60); }

// ---------------------------------------------------------------- the plan

qint64 ClientInvoice::totalPence() const
{
    // Sum of the lines' priced amounts; it stays zero until planMonth prices the lines.
    qint64 sum = 0;
    for (const InvoiceLine& l : lines)
        sum += l.amountPence;
    return sum;
}

qint64 ClientInvoice::carerMinutes() const
{
    // Minutes times carers for each line, giving the carer hours the summary shows.
    qint64 sum = 0;
    for (const InvoiceLine& l : lines)
        sum += l.minutes * l.carers.size();
    return sum;
}

qint64 MonthPlan::totalPence() const
{
    qint64 sum = 0;
    for (const ClientInvoice& i : invoices)
        sum += i.totalPence();
    return sum;
}

QString monthTitle(int year, int month)
{
    // Months outside 1 to 12 show as their number, so month 13 gives "13" before the year.
    return (month >= 1 && month <= 12 ? kMonths[month - 1] : QString::number(month)) + QLatin1Char(' ') +
           QString::number(year);
}

// Builds the text shown to the user. It lists the priced invoices with a grand total, or else a
// line saying none is to be made. It then adds any clients skipped as already invoiced and any
// visits left unbilled with their reasons, one item per line.
QString MonthPlan::summary() const
{
    QStringList out;
    // Default locale, used for the short dates of unbilled visits.
    const QLocale locale;
    if (!invoices.isEmpty()) {
        out << QStringLiteral("Invoices for %1 at %2 an hour per carer:")
                   .arg(monthTitle(year, month), decimalFromPence(ratePence));
        for (const ClientInvoice& i : invoices)
            out << QStringLiteral("  No. %1  %2: %3 %4, %5 hours, %6")
                       .arg(i.code, i.clientName)
                       .arg(i.lines.size())
                       .arg(i.lines.size() == 1 ? QStringLiteral("visit") : QStringLiteral("visits"),
                            hoursText(i.carerMinutes()), decimalFromPence(i.totalPence()));
        out << QStringLiteral("Total for the month: %1 in %2 %3.")
                   .arg(decimalFromPence(totalPence()))
                   .arg(invoices.size())
                   .arg(invoices.size() == 1 ? QStringLiteral("invoice") : QStringLiteral("invoices"));
    } else {
        out << QStringLiteral("No invoice is to be made for %1.").arg(monthTitle(year, month));
    }
    if (!skipped.isEmpty()) {
        out << QStringLiteral("Already invoiced for the month, so not invoiced again:");
        for (const SkippedClient& s : skipped)
            out << QStringLiteral("  %1 (invoice %2)").arg(s.clientName, s.code);
    }
    if (!unbilled.isEmpty()) {
        out << QStringLiteral("Visits not billed:");
        for (const UnbilledVisit& u : unbilled)
            out << QStringLiteral("  %1, %2 (%3): %4")
                       .arg(u.clientName, locale.toString(u.startDate, QLocale::ShortFormat), u.apptId, u.reason);
    }
    return out.join(QLatin1Char('\n'));
}

// Reads the first settings row; a missing row, a null value or any rate that is not above zero
// throws PlanError asking for the rate in Settings.
qint64 storedHourlyRate(const QString& dataFolder)
{
    const QSqlDatabase db = Database::connection(dataFolder);
    QSqlQuery q = prepared(db, kRate);
    run(q, db);
    const QVariant stored = q.next() ? q.value(0) : QVariant();
    if (q.lastError().isValid())
        throw engineError(db, q.lastError());
    const std::optional<qint64> pence = ratePenceFromStored(stored);
    if (!pence || *pence <= 0)
        throw PlanError(QStringLiteral("Set the agency's hourly rate in Settings before making invoices."));
    return *pence;
}

// Numbering is built first, so a bad first number fails before the database is opened; a rate at
// or below zero also throws. The result is only a plan, and nothing is written until writeMonth.
MonthPlan planMonth(const QString& dataFolder, int year, int month, const QString& firstNumber, qint64 ratePence)
{
    Numbering numbering(firstNumber);
    if (ratePence <= 0)
        throw PlanError(QStringLiteral("Set the agency's hourly rate in Settings before making invoices."));
    MonthPlan plan;
    plan.year = year;
    plan.month = month;
    plan.ratePence = ratePence;

    const QSqlDatabase db = Database::connection(dataFolder);
    const QHash<int, QString> invoiced = invoicedClients(db, year, month);

    // The month is the half-open range from its first day to the first day of the next month,
    // bound as ISO text to compare with the StartDate text.
    const QDate first(year, month, 1);
    QSqlQuery q = prepared(db, kMonthVisits);
    q.bindValue(QStringLiteral(":d1"), first.toString(Qt::ISODate));
    q.bindValue(QStringLiteral(":d2"), first.addMonths(1).toString(Qt::ISODate));
    run(q, db);

    // Rows come by client, then visit: a visit's rows (one per carer) stand together.
    ClientInvoice* current = nullptr;
    // current and line point into plan.invoices and its lines, which later appends can move. Each
    // pointer is taken again right after its own append, and line is cleared before a new invoice
    // is added.
    InvoiceLine* line = nullptr;
    QString lineClientName;
    // Client whose remaining rows are skipped; the query leaves out client 0, so 0 means none.
    int skippedClient = 0;
    // Visit whose remaining carer rows are skipped once it has been set aside as unbilled.
    QString unbilledVisit;
    while (q.next()) {
        const int clientId = q.value(0).toInt();
        const QString apptId = q.value(2).toString();
        const QString carer = q.value(7).toString();
        if (clientId == skippedClient)
            continue;
        if (apptId == unbilledVisit)
            continue;
        // A further row for the visit being built adds its schedule name as another carer. The
        // same name twice counts once, and the list's length sets the carer count billed.
        if (line && line->apptId == apptId && current && current->clientId == clientId) {
            if (!line->carers.contains(carer))
                line->carers << carer;
            continue;
        }
        line = nullptr;
        if (!current || current->clientId != clientId) {
            // When no customer row joined, the record is gone: the name stored on the appointment
            // is used and the invoice is marked deleted.
            const bool deleted = q.value(8).isNull();
            const QString name = deleted ? q.value(1).toString().trimmed() : clientNameOf(q);
            // One invoice for the month is enough to skip every visit of the client.
            if (const auto found = invoiced.constFind(clientId); found != invoiced.cend()) {
                plan.skipped << SkippedClient{clientId, name, *found};
                skippedClient = clientId;
                current = nullptr;
                continue;
            }
            plan.invoices << ClientInvoice{clientId, name, deleted, QString(), {}};
            current = &plan.invoices.last();
        }
        const QDate startDate = dateOf(q.value(3));
        const QTime startTime = timeOf(q.value(4));
        const QDate endDate = dateOf(q.value(5));
        const QTime endTime = timeOf(q.value(6));
        const Period period = visitPeriod(startDate, startTime, endDate, endTime);
        // A bad period wins over an existing invoice line as the reason. Either way the visit's
        // first row decides, and its other carer rows are then skipped.
        QString reason = period.fault;
        if (reason.isEmpty() && !q.value(12).isNull())
            reason = QStringLiteral("already billed on invoice %1").arg(q.value(12).toString());
        if (!reason.isEmpty()) {
            plan.unbilled << UnbilledVisit{clientId, current->clientName, apptId, startDate, reason};
            unbilledVisit = apptId;
            continue;
        }
        // Starts the line with the visit's first carer; the rate is copied onto the line and the
        // amount is filled in after the scan.
        current->lines << InvoiceLine{apptId, startDate, startTime, endDate, endTime, {carer}, period.minutes,
                                      ratePence, 0};
        line = &current->lines.last();
    }
    if (q.lastError().isValid())
        throw engineError(db, q.lastError());

    // A client whose every visit went unbilled has no invoice; the others are priced
    // and numbered in client order.
    plan.invoices.removeIf([](const ClientInvoice& i) { return i.lines.isEmpty(); });
    // Codes are taken in invoice order, client by client as the query sorted them. A number found
    // in invoices or invoicedetails, compared without regard to case, is passed over and not
    // reused. taken covers codes given earlier in this plan, which are not yet stored.
    QSqlQuery used = prepared(db, kCodeUsed);
    QSet<QString> taken;
    for (ClientInvoice& invoice : plan.invoices) {
        for (InvoiceLine& l : invoice.lines) {
            // Each line is priced and rounded to the penny on its own, so the invoice total is the
            // sum of rounded lines.
            l.amountPence = lineAmount(l.minutes, int(l.carers.size()), ratePence);
        }
        for (;;) {
            const QString code = numbering.take();
            used.bindValue(QStringLiteral(":code1"), code);
            used.bindValue(QStringLiteral(":code2"), code);
            run(used, db);
            const bool inUse = used.next();
            // Finishing frees the result so the statement can run again with the next code.
            used.finish();
            if (!inUse && !taken.contains(code)) {
                invoice.code = code;
                taken.insert(code);
                break;
            }
        }
    }
    return plan;
}

// Writes a planned month: for each invoice an invoices header, an unpaid invoicedetails row and
// one invoicelines row per visit. All of it happens inside one transaction, committed only after
// every insert has run.
void writeMonth(const QString& dataFolder, const MonthPlan& plan)
{
    const QSqlDatabase db = Database::connection(dataFolder);
    Transaction transaction(dataFolder);
    // The month may have been invoiced since the plan was read: then nothing is written.
    const QHash<int, QString> invoiced = invoicedClients(db, plan.year, plan.month);
    // Any client in the plan who is already invoiced for the month throws DbError before the first
    // insert, naming the invoice found.
    for (const ClientInvoice& invoice : plan.invoices)
        if (invoiced.contains(invoice.clientId))
            throw DbError(QStringLiteral("%1 has been invoiced for %2 meanwhile (invoice %3).")
                              .arg(invoice.clientName, monthTitle(plan.year, plan.month),
                                   invoiced.value(invoice.clientId)));

    QSqlQuery head(db);
    QSqlQuery detail(db);
    QSqlQuery lines(db);
    // The statements are prepared once and run once per row, with values bound in placeholder
    // order.
    if (!head.prepare(QStringLiteral("INSERT INTO invoices (InvoiceCustNumber, InvoiceDateYear, InvoiceDateMonth, "
                                     "InvoiceUniqueCode) VALUES (?, ?, ?, ?)")) ||
        !detail.prepare(QStringLiteral("INSERT INTO invoicedetails (InvoiceUniqueCode, InvoicePaidYN) VALUES (?, 0)")))
        throw engineError(db, head.lastError().isValid() ? head.lastError() : detail.lastError());
    if (!lines.prepare(QStringLiteral(
            "INSERT INTO invoicelines (InvoiceUniqueCode, ApptID, ClientID, ClientName, StartDate, StartTime, "
            "EndDate, EndTime, Carers, CarerCount, Minutes, RatePence, AmountPence) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        throw engineError(db, lines.lastError());

    // The year is stored as plain text and the month as two digits, so month 3 becomes "03"; the
    // readers compare the month as a number, so either form matches.
    const QString year = QString::number(plan.year);
    const QString month = QStringLiteral("%1").arg(plan.month, 2, 10, QLatin1Char('0'));
    const QString timeForm = QStringLiteral("HH:mm:ss");
    for (const ClientInvoice& invoice : plan.invoices) {
        head.addBindValue(invoice.clientId);
        head.addBindValue(year);
        head.addBindValue(month);
        head.addBindValue(invoice.code);
        run(head, db);
        detail.addBindValue(invoice.code);
        run(detail, db);
        // The name is cut to 50 characters, and the joined carers to 255, before storing.
        const QString clientName = invoice.clientName.left(50);
        for (const InvoiceLine& l : invoice.lines) {
            lines.addBindValue(invoice.code);
            lines.addBindValue(l.apptId);
            lines.addBindValue(invoice.clientId);
            lines.addBindValue(clientName);
            lines.addBindValue(l.startDate.toString(Qt::ISODate));
            // Times are stored as HH:mm:ss text, or as null when the visit had no valid time.
            lines.addBindValue(l.startTime.isValid() ? l.startTime.toString(timeForm) : QVariant());
            lines.addBindValue(l.endDate.toString(Qt::ISODate));
            lines.addBindValue(l.endTime.isValid() ? l.endTime.toString(timeForm) : QVariant());
            // Carers are joined with ", ", the separator loadInvoice splits on.
            lines.addBindValue(l.carers.join(QStringLiteral(", ")).left(255));
            lines.addBindValue(qint64(l.carers.size()));
            lines.addBindValue(l.minutes);
            lines.addBindValue(l.ratePence);
            lines.addBindValue(l.amountPence);
            run(lines, db);
        }
    }
    transaction.commit();
}

// ---------------------------------------------------------------- stored invoices

namespace {

// Looks up one invoice by code, matched without regard to case, with the customer record if it is
// still there, the name kept on its first line, the sum of its line amounts and its paid flag.
// Columns: 0 client number, 1 to 4 customer, 5 kept name, 6 total, 7 paid, 8 year, 9 month, 10
// code, 11 to 15 address.
const char* const kStanding =
    "SELECT i.InvoiceCustNumber, c.BusinessUnique, c.Firstname, c.Surname, c.BusinessName,\n"
    "       (SELECT ClientName FROM invoicelines WHERE InvoiceUniqueCode = i.InvoiceUniqueCode LIMIT 1),\n"
    "       (SELECT SUM(AmountPence) FROM invoicelines WHERE InvoiceUniqueCode = i.InvoiceUniqueCode),\n"
    "       (SELECT InvoicePaidYN FROM invoicedetails d WHERE d.InvoiceUniqueCode = i.InvoiceUniqueCode COLLATE NOCASE\n"
    "        ORDER BY d.InvoiceDetailsUniq LIMIT 1),\n"
    "       i.InvoiceDateYear, i.InvoiceDateMonth, i.InvoiceUniqueCode,\n"
    "       c.Address1, c.Address2, c.Address3, c.County, c.Postcode\n"
    "FROM invoices i LEFT JOIN customer c ON c.BusinessUnique = i.InvoiceCustNumber\n"
    "WHERE i.InvoiceUniqueCode = :code COLLATE NOCASE ORDER BY i.InvoiceID LIMIT 1";

// The payment details from the invoice's first details row.
const char* const kPayment = "SELECT InvoicePaidYN, InvoicePaidDate, InvoicePaidMethod FROM invoicedetails\n"
                             "WHERE InvoiceUniqueCode = :code COLLATE NOCASE ORDER BY InvoiceDetailsUniq LIMIT 1";

// Lines are matched on the exact code, so loadInvoice passes the code as stored.
const char* const kLines =
    "SELECT ApptID, StartDate, StartTime, EndDate, EndTime, Carers, CarerCount, Minutes, RatePence, AmountPence\n"
    "FROM invoicelines WHERE InvoiceUniqueCode = :code ORDER BY StartDate, StartTime, LineUnique";

// The year's invoice codes in the order they were stored; loadMonth filters for the month itself.
const char* const kMonthCodes = "SELECT InvoiceUniqueCode, InvoiceDateMonth FROM invoices\n"
                                "WHERE InvoiceDateYear = :year COLLATE NOCASE ORDER BY InvoiceID";

// Agency heading from the first settings row; columns 1 to 5 are the office address.
const char* const kAgency = "SELECT CompanyName, Address1, Address2, Address3, County, PostCode, PhoneNumber,\n"
                            "       CompanyNumber, VATregNumber, Logo FROM settings ORDER BY SettingsUnique LIMIT 1";

// The client's name as the standing query reads it: the record's, else the visits'.
QString standingName(const QSqlQuery& q)
{
    // Column 1 is null only when no customer row joined. When it is not null, the record's names
    // are tried first; otherwise the name kept on the invoice lines is used, else "client" and the
    // number.
    if (!q.value(1).isNull()) {
        const QString person =
            (q.value(2).toString().trimmed() + QLatin1Char(' ') + q.value(3).toString().trimmed()).trimmed();
        if (!person.isEmpty())
            return person;
        if (const QString business = q.value(4).toString().trimmed(); !business.isEmpty())
            return business;
    }
    const QString kept = q.value(5).toString().trimmed();
    return kept.isEmpty() ? QStringLiteral("client %1").arg(q.value(0).toInt()) : kept;
}

// words marks free text, and only such cells get the apostrophe guard, which comes before quoting.
// A cell with a comma, quote or line break is wrapped in quotes with its inner quotes doubled, so
// a,"b" becomes "a,""b""", while =1+1 becomes '=1+1.
QString csvCell(const QString& text, bool words)
{
    QString cell = text;
    // A spreadsheet would run a text that starts like a formula.
    if (words && !cell.isEmpty() && QStringLiteral("=+-@\t\r").contains(cell.at(0)))
        cell.prepend(QLatin1Char('\''));
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\n')) ||
        cell.contains(QLatin1Char('\r'))) {
        cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

} // namespace

// Shown in place of an address when the client's record no longer exists.
QString addressNotAvailable() { return QStringLiteral("address not available"); }

qint64 StoredInvoice::totalPence() const
{
    qint64 sum = 0;
    for (const InvoiceLine& l : lines)
        sum += l.amountPence;
    return sum;
}

// With no such invoice the default-constructed InvoiceStanding comes back; an invoice with no
// lines has a null sum, which reads as zero.
InvoiceStanding invoiceStanding(const QString& dataFolder, const QString& code)
{
    const QSqlDatabase db = Database::connection(dataFolder);
    QSqlQuery q = prepared(db, kStanding);
    q.bindValue(QStringLiteral(":code"), code);
    run(q, db);
    InvoiceStanding out;
    if (q.next()) {
        out.clientName = standingName(q);
        out.totalPence = q.value(6).toLongLong();
        out.paid = q.value(7).toBool();
    }
    if (q.lastError().isValid())
        throw engineError(db, q.lastError());
    return out;
}

// Nothing comes back when no invoice has the code. Year and month are read from their stored text,
// trimmed, as numbers. The payment and line lookups use the code as stored, not as typed, because
// the line query compares case exactly.
std::optional<StoredInvoice> loadInvoice(const QString& dataFolder, const QString& code)
{
    const QSqlDatabase db = Database::connection(dataFolder);
    QSqlQuery q = prepared(db, kStanding);
    q.bindValue(QStringLiteral(":code"), code);
    run(q, db);
    if (!q.next()) {
        if (q.lastError().isValid())
            throw engineError(db, q.lastError());
        return std::nullopt;
    }
    StoredInvoice invoice;
    invoice.code = q.value(10).toString();
    invoice.clientId = q.value(0).toInt();
    invoice.year = q.value(8).toString().trimmed().toInt();
    invoice.month = q.value(9).toString().trimmed().toInt();
    invoice.clientName = standingName(q);
    if (q.value(1).isNull()) {
        invoice.address << addressNotAvailable();
    } else {
        for (int c = 11; c <= 15; ++c)
            if (const QString part = q.value(c).toString().trimmed(); !part.isEmpty())
                invoice.address << part;
    }
    // Each finish() frees a result before the next statement runs on the same connection.
    q.finish();

    QSqlQuery pay = prepared(db, kPayment);
    pay.bindValue(QStringLiteral(":code"), invoice.code);
    run(pay, db);
    if (pay.next()) {
        invoice.paid = pay.value(0).toBool();
        invoice.paidDate = dateOf(pay.value(1));
        invoice.paidMethod = pay.value(2).toString();
    }
    pay.finish();

    QSqlQuery lines = prepared(db, kLines);
    lines.bindValue(QStringLiteral(":code"), invoice.code);
    run(lines, db);
    while (lines.next()) {
        InvoiceLine l;
        l.apptId = lines.value(0).toString();
        l.startDate = dateOf(lines.value(1));
        l.startTime = timeOf(lines.value(2));
        l.endDate = dateOf(lines.value(3));
        l.endTime = timeOf(lines.value(4));
        // Names are split back on ", ", and the stored count then sets the list's size: names "A,
        // B" with a count of 3 become A, B and a blank, while a count of 0 keeps one name, A.
        l.carers = lines.value(5).toString().split(QStringLiteral(", "), Qt::SkipEmptyParts);
        // The count billed is the one stored, whatever the names say.
        while (l.carers.size() < lines.value(6).toInt())
            l.carers << QString();
        while (l.carers.size() > qMax(1, lines.value(6).toInt()))
            l.carers.removeLast();
        l.minutes = lines.value(7).toLongLong();
        l.ratePence = lines.value(8).toLongLong();
        l.amountPence = lines.value(9).toLongLong();
        invoice.lines << l;
    }
    if (lines.lastError().isValid())
        throw engineError(db, lines.lastError());
    return invoice;
}

// The month is matched as a number after trimming, as in invoicedClients. Each code is then loaded
// in full, one loadInvoice at a time, and a code that no longer loads is left out.
QList<StoredInvoice> loadMonth(const QString& dataFolder, int year, int month)
{
    const QSqlDatabase db = Database::connection(dataFolder);
    QSqlQuery q = prepared(db, kMonthCodes);
    q.bindValue(QStringLiteral(":year"), QString::number(year));
    run(q, db);
    QStringList codes;
    while (q.next()) {
        bool ok = false;
        if (q.value(1).toString().trimmed().toInt(&ok) == month && ok)
            codes << q.value(0).toString();
    }
    if (q.lastError().isValid())
        throw engineError(db, q.lastError());
    QList<StoredInvoice> out;
    for (const QString& code : std::as_const(codes))
        if (std::optional<StoredInvoice> invoice = loadInvoice(dataFolder, code))
            out << *invoice;
    return out;
}

// Empty fields are left out of the office line, and phone, company number and VAT number get their
// labels, all joined with commas. With no settings row the heading stays default.
AgencyHeading loadAgency(const QString& dataFolder)
{
    const QSqlDatabase db = Database::connection(dataFolder);
    QSqlQuery q = prepared(db, kAgency);
    run(q, db);
    AgencyHeading out;
    if (q.next()) {
        out.name = q.value(0).toString().trimmed();
        QStringList office;
        for (int c = 1; c <= 5; ++c)
            if (const QString part = q.value(c).toString().trimmed(); !part.isEmpty())
                office << part;
        if (const QString phone = q.value(6).toString().trimmed(); !phone.isEmpty())
            office << QStringLiteral("Tel. %1").arg(phone);
        if (const QString company = q.value(7).toString().trimmed(); !company.isEmpty())
            office << QStringLiteral("Company No. %1").arg(company);
        if (const QString vat = q.value(8).toString().trimmed(); !vat.isEmpty())
            office << QStringLiteral("VAT Reg. %1").arg(vat);
        out.officeLine = office.join(QStringLiteral(", "));
        out.logo = q.value(9).toByteArray();
    }
    if (q.lastError().isValid())
        throw engineError(db, q.lastError());
    return out;
}

// SQL texts of the seven lookup statements that planning and loading run.
QStringList lookupStatements()
{
    QStringList out;
    for (const char* sql : {kMonthVisits, kYearInvoices, kCodeUsed, kStanding, kPayment, kLines, kMonthCodes})
        out << QString::fromLatin1(sql);
    return out;
}

// Column names, one for each field exportCsv writes in a row, in the same order.
QStringList csvHeader()
{
    return {QStringLiteral("InvoiceNumber"), QStringLiteral("ClientID"),   QStringLiteral("ClientName"),
            QStringLiteral("Year"),          QStringLiteral("Month"),      QStringLiteral("VisitID"),
            QStringLiteral("StartDate"),     QStringLiteral("StartTime"),  QStringLiteral("EndDate"),
            QStringLiteral("EndTime"),       QStringLiteral("Carers"),     QStringLiteral("CarerCount"),
            QStringLiteral("Hours"),         QStringLiteral("CarerHours"), QStringLiteral("RatePerHour"),
            QStringLiteral("Amount"),        QStringLiteral("InvoiceTotal"), QStringLiteral("Paid")};
}

// Writes one row per invoice line, not per invoice, so the invoice total and paid flag repeat on
// each line's row. CarerHours is minutes times carers, and invalid times print empty. Every row
// ends in CRLF, the last one too, and the result is UTF-8.
QByteArray exportCsv(const QList<StoredInvoice>& invoices)
{
    QStringList rows{csvHeader().join(QLatin1Char(','))};
    const QString hhmm = QStringLiteral("HH:mm");
    for (const StoredInvoice& i : invoices) {
        const QString total = decimalFromPence(i.totalPence());
        for (const InvoiceLine& l : i.lines) {
            rows << QStringList{csvCell(i.code, true),
                                QString::number(i.clientId),
                                csvCell(i.clientName, true),
                                QString::number(i.year),
                                QString::number(i.month),
                                csvCell(l.apptId, true),
                                l.startDate.toString(Qt::ISODate),
                                l.startTime.toString(hhmm),
                                l.endDate.toString(Qt::ISODate),
                                l.endTime.toString(hhmm),
                                csvCell(l.carers.join(QStringLiteral("; ")), true),
                                QString::number(l.carers.size()),
                                hoursText(l.minutes),
                                hoursText(l.minutes * l.carers.size()),
                                decimalFromPence(l.ratePence),
                                decimalFromPence(l.amountPence),
                                total,
                                i.paid ? QStringLiteral("yes") : QStringLiteral("no")}
                        .join(QLatin1Char(','));
        }
    }
    return (rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

} // namespace rw::invoices
