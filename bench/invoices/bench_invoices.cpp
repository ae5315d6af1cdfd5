// The Invoices section's month search at two sizes of agency (10,000 and 1,000,000
// visits over ten years; 200 carers, 2,000 clients, one visit in ten shared), the same
// month at both, so that only the history around it grows:
//   month search - FIND APPOINTMENTS for January 2024 through the section (the query
//                  opened, its rows held, the results grid's model reset), beside the
//                  quoted statement prepared once and run directly, every value read;
//   grid shown   - from the search's end to the results grid laid out and painted.
//   invoicing    - SAVE on the new-invoice page making a month's invoices for 200
//                  clients (9,000 visits, one in ten shared, in a month of their own
//                  added to a copy of the agency), the question answered Yes, beside the
//                  same reads and inserts in direct SQL in one transaction.
// Prints the medians, the rows found, the ratio of each search to its direct twin and
// the ratio of the large agency's figures to the small one's.
#include "AgencyData.h"
#include "database/Database.h"
#include "database/Query.h"
#include "database/DataModule.h"
#include "database/Shared.h"
#include "invoices/InvoicesSection.h"
#include "invoices/Invoicing.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace rw;
using namespace rwbench;

namespace {

// Seven runs per figure, so the median is the single middle value, with no averaging of two.
constexpr int kRuns = 7;
qint64 g_sink = 0;

// Takes its vector by value, so sorting leaves the caller's order alone; with seven values it
// returns index 3, the fourth smallest. An empty vector has no middle, so callers always pass
// kRuns values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The results grid's row count after the last search, then median times in milliseconds: the
// section's search, the direct statement, and the grid's layout and paint.
struct Figures
{
    int rows = 0;
    double search = 0, direct = 0, grid = 0;
};

// Opens the agency's data folder through a DataModule, shows the section offscreen at 1000 by 700,
// and picks January 2024 before timing anything. The direct statement's row count must equal the
// grid's, or the run stops.
Figures measure(int visits)
{
    Figures f;
    const QString data = dataFolderOf(agencyFolder(visits));
    DataModule module;
    module.setDataFolder(data);
    InvoicesServices services;
    services.data = &module;
    InvoicesSection section(services);
    section.resize(1000, 700);
    section.show();
    QApplication::processEvents();
    // A section that cannot be entered leaves nothing to time, so the bench exits with 2.
    if (!section.enter())
        std::exit(2);
    section.onInsertInvoiceClicked();
    section.findChild<QComboBox*>(QStringLiteral("cbmonths1"))->setCurrentIndex(0);
    section.findChild<QSpinBox*>(QStringLiteral("seYear1"))->setValue(2024);
    auto* grid = section.findChild<QTableView*>(QStringLiteral("dbgInvoiceResults"));
    QApplication::processEvents();

    // The search, then the grid shown: the two parts of one press, timed apart.
    std::vector<double> searches, grids;
    // Each run cancels the last search and lets its events settle first, so the previous press's
    // work is not counted in this one.
    for (int i = 0; i < kRuns; ++i) {
        section.onInvoiceCancelClicked();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        section.onSearchInvoicesClicked();
        // The search's time ends when the slot returns; the grid's time runs from there until the
        // viewport's synchronous repaint() has finished painting.
        const qint64 searched = t.nsecsElapsed();
        QApplication::processEvents();
        grid->viewport()->repaint();
        const qint64 shown = t.nsecsElapsed();
        searches.push_back(searched / 1e6);
        grids.push_back((shown - searched) / 1e6);
        // The same month is searched every run, so the count is just overwritten; the last run's
        // value is kept.
        f.rows = grid->model()->rowCount();
    }
    f.search = median(searches);
    f.grid = median(grids);

    QSqlQuery direct(Database::connection(data));
    direct.setForwardOnly(true);
    // The section's own SQL, prepared once outside the timing, so each direct run pays only for
    // binding, running and reading.
    direct.prepare(section.invoiceQuery()->runSql());
    int directRows = 0;
    f.direct = medianMs(kRuns, [&] {
        // :D1 and :D2 bound to the first of January and the first of February make a half-open
        // range covering exactly January's days.
        direct.bindValue(QStringLiteral(":D1"), QStringLiteral("2024-01-01"));
        direct.bindValue(QStringLiteral(":D2"), QStringLiteral("2024-02-01"));
        direct.exec();
        const int columns = direct.record().count();
        directRows = 0;
        while (direct.next()) {
            ++directRows;
            for (int c = 0; c < columns; ++c)
                g_sink += direct.value(c).isNull() ? 0 : 1;
        }
    });
    // A different count means the two sides did not run the same search, and their times could not
    // be compared; exit 3.
    if (directRows != f.rows) {
        std::fprintf(stderr, "the section found %d rows, the statement %d\n", f.rows, directRows);
        std::exit(3);
    }
    section.onHomeClicked();
    return f;
}

// The month invoiced: far from the agency's history, so that only the history grows.
constexpr int kYear = 2040;
// March, given as a month number; the combo box takes it at index kMonth - 1.
constexpr int kMonth = 3;
// 9,000 visits over 200 clients makes 45 visits per client in the month.
constexpr int kMonthVisits = 9000;
constexpr int kMonthClients = 200;

// Every insert and read here must succeed for the figures to mean anything; on failure the
// driver's text is printed and the bench exits with 4.
void execOrDie(QSqlQuery& q)
{
    if (!q.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::exit(4);
    }
}

// The month's visits, added to a copy of the agency's data file.
void addMonth(const QString& data)
{
    // Everything is done in one Transaction, committed at the end. The visits' IDs run from M0 to
    // M8999.
    QSqlDatabase db = Database::connection(data);
    Transaction t(data);
    QSqlQuery g(db), a(db), l(db), rate(db);
    g.prepare(QStringLiteral("INSERT INTO GroupAppt (ApptID, StartDate, StartTime, EndDate, EndTime, Description, "
                             "AlarmEnabled, AlarmAdvance) VALUES (?, ?, ?, ?, ?, 'visit', 0, 0)"));
    a.prepare(QStringLiteral("INSERT INTO appointment (ApptID, ClientID, ClientName, EmployeeID) VALUES (?, ?, ?, 1)"));
    l.prepare(QStringLiteral("INSERT INTO GroupLink (SchedName, ApptID) VALUES (?, ?)"));
    const QStringList carers = carerNames();
    for (int i = 0; i < kMonthVisits; ++i) {
        const QString id = QStringLiteral("M%1").arg(i);
        // Each block of 200 visits falls on one day: i = 0..199 on the 1st, 6000..6199 on the
        // 31st, and 6200 wraps back to the 1st, since (6200 / 200) % 31 is 0.
        const QDate day(kYear, kMonth, 1 + (i / kMonthClients) % 31);
        // Starts cycle from 7:00 to 18:45; for example i = 13 starts at 8:15 (7 + 1 hours, 1 * 15
        // minutes), and each visit ends 45 minutes later.
        const QTime start(7 + i % 12, (i % 4) * 15);
        g.addBindValue(id);
        g.addBindValue(day.toString(Qt::ISODate));
        g.addBindValue(start.toString(QStringLiteral("HH:mm:ss")));
        g.addBindValue(day.toString(Qt::ISODate));
        g.addBindValue(start.addSecs(45 * 60).toString(QStringLiteral("HH:mm:ss")));
        execOrDie(g);
        a.addBindValue(id);
        a.addBindValue(1 + i % kMonthClients);
        a.addBindValue(QStringLiteral("Client %1").arg(1 + i % kMonthClients));
        execOrDie(a);
        l.addBindValue(carers[i % carers.size()]);
        l.addBindValue(id);
        execOrDie(l);
        // Every tenth visit gets a second carer, the next name in the list: 900 shared visits in
        // all.
        if (i % 10 == 0) {
            l.addBindValue(carers[(i + 1) % carers.size()]);
            l.addBindValue(id);
            execOrDie(l);
        }
    }
    rate.prepare(QStringLiteral("UPDATE settings SET PricePerHour = 18.5"));
    execOrDie(rate);
    // The rate also needs a settings row to exist. If the count fails or finds none, a row is
    // inserted with the same price.
    if (!rate.exec(QStringLiteral("SELECT count(*) FROM settings")) || !rate.next() || rate.value(0).toInt() == 0) {
        rate.prepare(QStringLiteral("INSERT INTO settings (CompanyName, PricePerHour) VALUES ('Bench Care', 18.5)"));
        execOrDie(rate);
    }
    t.commit();
}

// Deletes every row of the three invoice tables, not only the month's, so each run starts from no
// invoices at all.
void dropMonthsInvoices(const QString& data)
{
    Transaction t(data);
    for (const char* sql : {"DELETE FROM invoicelines", "DELETE FROM invoicedetails", "DELETE FROM invoices"})
        Database::exec(data, QString::fromLatin1(sql));
    t.commit();
}

// The same reads and writes done directly: the month's visits with their links,
// clients and any line that bills them already, the year's invoices, then every
// invoice, detail row and line inserted through statements prepared once.
int directInvoicing(const QString& data)
{
    QSqlDatabase db = Database::connection(data);
    Transaction t(data);
    QSqlQuery invoiced(db);
    invoiced.setForwardOnly(true);
    // The year is bound as text and compared without case; the rows only feed g_sink, which stands
    // for the section's read of existing invoices.
    invoiced.prepare(QStringLiteral("SELECT InvoiceCustNumber, InvoiceDateMonth, InvoiceUniqueCode FROM invoices "
                                    "WHERE InvoiceDateYear = ? COLLATE NOCASE"));
    invoiced.addBindValue(QString::number(kYear));
    execOrDie(invoiced);
    while (invoiced.next())
        g_sink += invoiced.value(0).toInt();
    QSqlQuery visits(db);
    visits.setForwardOnly(true);
    // A visit with two carer links comes back as two rows. Ordering by client, start, ApptID and
    // SchedName keeps those rows next to each other.
    visits.prepare(QStringLiteral(
        "SELECT a.ClientID, a.ClientName, g.ApptID, g.StartDate, g.StartTime, g.EndDate, g.EndTime, l.SchedName, "
        "c.BusinessUnique, c.Firstname, c.Surname, c.BusinessName, "
        "(SELECT il.InvoiceUniqueCode FROM invoicelines il WHERE il.ApptID = g.ApptID LIMIT 1) "
        "FROM GroupAppt g JOIN appointment a ON a.ApptID = g.ApptID JOIN GroupLink l ON l.ApptID = g.ApptID COLLATE NOCASE AND l.ApptID = g.ApptID "
        "LEFT JOIN customer c ON c.BusinessUnique = a.ClientID "
        "WHERE g.StartDate >= ? AND g.StartDate < ? AND a.ClientID <> 0 "
        "ORDER BY a.ClientID, g.StartDate, g.StartTime, g.ApptID, l.SchedName"));
    visits.addBindValue(QDate(kYear, kMonth, 1).toString(Qt::ISODate));
    visits.addBindValue(QDate(kYear, kMonth, 1).addMonths(1).toString(Qt::ISODate));
    execOrDie(visits);
    struct Line
    {
        QString id, start, startTime, end, endTime, carers;
        int count = 0;
    };
    std::map<int, std::vector<Line>> byClient;
    while (visits.next()) {
        std::vector<Line>& lines = byClient[visits.value(0).toInt()];
        const QString id = visits.value(2).toString();
        // A row with the same ApptID as the previous line adds its carer to that line. Example: a
        // shared visit gives one line whose carers read "A, B", with count 2.
        if (!lines.empty() && lines.back().id == id) {
            lines.back().carers += QStringLiteral(", ") + visits.value(7).toString();
            ++lines.back().count;
            continue;
        }
        lines.push_back({id, visits.value(3).toString(), visits.value(4).toString(), visits.value(5).toString(),
                         visits.value(6).toString(), visits.value(7).toString(), 1});
    }
    QSqlQuery head(db), detail(db), line(db);
    head.prepare(QStringLiteral("INSERT INTO invoices (InvoiceCustNumber, InvoiceDateYear, InvoiceDateMonth, "
                                "InvoiceUniqueCode) VALUES (?, ?, ?, ?)"));
    detail.prepare(QStringLiteral("INSERT INTO invoicedetails (InvoiceUniqueCode, InvoicePaidYN) VALUES (?, 0)"));
    line.prepare(QStringLiteral("INSERT INTO invoicelines (InvoiceUniqueCode, ApptID, ClientID, ClientName, StartDate, "
                                "StartTime, EndDate, EndTime, Carers, CarerCount, Minutes, RatePence, AmountPence) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    int number = 1;
    // std::map walks the clients in ascending ID, so invoice codes 1, 2, 3… follow the client
    // order, one invoice per client.
    for (const auto& [client, lines] : byClient) {
        const QString code = QString::number(number++);
        head.addBindValue(client);
        head.addBindValue(QString::number(kYear));
        // Month as two digits: kMonth 3 is stored as "03".
        head.addBindValue(QStringLiteral("%1").arg(kMonth, 2, 10, QLatin1Char('0')));
        head.addBindValue(code);
        execOrDie(head);
        detail.addBindValue(code);
        execOrDie(detail);
        for (const Line& l : lines) {
            // QTime::fromString with its default text format reads the "HH:mm:ss" times written by
            // addMonth; each visit gives 45 minutes.
            const qint64 minutes = QTime::fromString(l.startTime).secsTo(QTime::fromString(l.endTime)) / 60;
            line.addBindValue(code);
            line.addBindValue(l.id);
            line.addBindValue(client);
            line.addBindValue(QStringLiteral("Client %1").arg(client));
            line.addBindValue(l.start);
            line.addBindValue(l.startTime);
            line.addBindValue(l.end);
            line.addBindValue(l.endTime);
            line.addBindValue(l.carers);
            line.addBindValue(l.count);
            line.addBindValue(minutes);
            line.addBindValue(1850);
            // Pence rounded to the nearest whole pence by adding 30 before dividing by 60. A
            // one-carer visit: (45 * 1850 + 30) / 60 = 1388, from 1387.5. A two-carer visit:
            // (166500 + 30) / 60 = 2775.
            line.addBindValue((minutes * l.count * 1850 + 30) / 60);
            execOrDie(line);
        }
    }
    t.commit();
    // One invoice per client that had visits; measureInvoicing compares this with the section's
    // count.
    return int(byClient.size());
}

struct Invoicing
{
    int invoices = 0, lines = 0;
    double ours = 0, direct = 0;
};

// Works on a copy of the agency's file, so the added month and its invoices never reach the shared
// agency data.
Invoicing measureInvoicing(int visits, const QString& copyFolder)
{
    Invoicing f;
    const QString source = dataFolderOf(agencyFolder(visits));
    // The agency's connection is closed before its file is copied.
    Database::close(source);
    const QString data = dataFolderOf(copyFolder);
    QDir().mkpath(data);
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(Database::filePath(data));
    if (!QFile::copy(Database::filePath(source), Database::filePath(data)))
        std::exit(5);
    Database::createAll(data); // the invoice lines' table, as the start-up check makes it
    addMonth(data);

    DataModule module;
    module.setDataFolder(data);
    InvoicesServices services;
    services.data = &module;
    InvoicesSection section(services);
    section.resize(1000, 700);
    section.show();
    QApplication::processEvents();
    if (!section.enter())
        std::exit(2);
    section.onInsertInvoiceClicked();
    section.findChild<QComboBox*>(QStringLiteral("cbmonths1"))->setCurrentIndex(kMonth - 1);
    // The spin box clamps to its maximum, so the maximum is raised to 2040 before the value is
    // set.
    section.findChild<QSpinBox*>(QStringLiteral("seYear1"))->setMaximum(kYear);
    section.findChild<QSpinBox*>(QStringLiteral("seYear1"))->setValue(kYear);
    // One search before the runs; each SAVE then works from these results.
    section.onSearchInvoicesClicked();
    // The cast holds only because main installed a ScriptedMessageService before any measuring.
    auto& messages = static_cast<rwtest::ScriptedMessageService&>(Messages::service());

    std::vector<double> ours, direct;
    for (int i = 0; i < kRuns; ++i) {
        // Clearing the invoices before each SAVE lets every run make the month's invoices from
        // nothing. The invoice number starts at 1 each time.
        dropMonthsInvoices(data);
        section.findChild<QLineEdit*>(QStringLiteral("InvoiceNum1"))->setText(QStringLiteral("1"));
        // SAVE asks a question; the queued Yes answers it, so the save goes ahead with no box
        // shown.
        messages.queueAnswer(MsgButton::Yes);
        ours.push_back(timeMs([&] { section.onSaveInvoicesClicked(); }));
        QSqlQuery q(Database::connection(data));
        q.exec(QStringLiteral("SELECT (SELECT count(*) FROM invoices), (SELECT count(*) FROM invoicelines)"));
        q.next();
        f.invoices = q.value(0).toInt();
        f.lines = q.value(1).toInt();
        // The count query is finished so it holds nothing open while the tables are emptied again.
        q.finish();
        dropMonthsInvoices(data);
        int made = 0;
        direct.push_back(timeMs([&] { made = directInvoicing(data); }));
        // A different invoice count means the two paths did different work; exit 3.
        if (made != f.invoices) {
            std::fprintf(stderr, "the section made %d invoices, the statements %d\n", f.invoices, made);
            std::exit(3);
        }
    }
    f.ours = median(ours);
    f.direct = median(direct);
    section.onCancelAddingInvoiceClicked();
    section.onHomeClicked();
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is used unless the environment names another, so the bench runs with
    // no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No box is shown: a search that found nothing would stop the run here.
    rwtest::ScriptedMessageService messages;
    Messages::setService(&messages);
    // Both agencies are asked for first, so any work agencyFolder does to ready them falls before
    // any timing.
    agencyFolder(10000);
    agencyFolder(1000000);
    const Figures small = measure(10000);
    const Figures large = measure(1000000);
    std::printf("\nmedians of %d runs; direct: the quoted statement prepared once, run in this process\n", kRuns);
    std::printf("%-14s %8s %11s %11s %7s %11s\n", "", "rows", "search", "direct", "ratio", "grid shown");
    // One row per agency size; the ratio is the section's search time over the direct statement's.
    for (const auto& [name, f] : {std::pair{"10,000", small}, std::pair{"1,000,000", large}})
        std::printf("%-14s %8d %8.2f ms %8.2f ms %7.2f %8.2f ms\n", name, f.rows, f.search, f.direct,
                    f.search / f.direct, f.grid);
    // Large agency over small for each figure: since January 2024 is searched at both sizes, these
    // show how much the growing history costs.
    std::printf("1M / 10k: search %.2f, direct %.2f, rows %.2f, grid %.2f\n", large.search / small.search,
                large.direct / small.direct, double(large.rows) / small.rows, large.grid / small.grid);

    // The copies live in a temporary folder removed when the bench ends.
    QTemporaryDir copies;
    const Invoicing smallMonth = measureInvoicing(10000, QDir(copies.path()).filePath(QStringLiteral("small")));
    const Invoicing largeMonth = measureInvoicing(1000000, QDir(copies.path()).filePath(QStringLiteral("large")));
    std::printf("\nmaking %d visits' invoices for %d clients: SAVE answered Yes, beside the same reads and inserts "
                "done directly in one transaction\n",
                kMonthVisits, kMonthClients);
    std::printf("%-14s %8s %8s %11s %11s %7s\n", "", "invoices", "lines", "SAVE", "direct", "ratio");
    for (const auto& [name, f] : {std::pair{"10,000", smallMonth}, std::pair{"1,000,000", largeMonth}})
        std::printf("%-14s %8d %8d %8.2f ms %8.2f ms %7.2f\n", name, f.invoices, f.lines, f.ours, f.direct,
                    f.ours / f.direct);
    std::printf("1M / 10k: SAVE %.2f, direct %.2f\n", largeMonth.ours / smallMonth.ours,
                largeMonth.direct / smallMonth.direct);
    // The count of messages shown and the checksum of values read, so both are visible in the
    // output.
    std::printf("messages shown: %lld; (checksum %lld)\n", static_cast<long long>(messages.shown.size()),
                static_cast<long long>(g_sink));
    // The service is cleared before the local ScriptedMessageService goes out of scope at the end
    // of main.
    Messages::setService(nullptr);
    Database::closeAll();
    return 0;
}
