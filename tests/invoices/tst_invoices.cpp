// The Invoices section driven offscreen through its real widgets on a real database in
// a temporary folder: entering, the proposed number, the month search and its window,
// the results grid, the cancel buttons, the edit page and the invoice grids.
#include "InvoicesFixture.h"
#include "database/Query.h"
#include "database/DataModule.h"
#include "database/TableModel.h"
#include "dataui/DBGrid.h"
#include "dataui/DataControls.h"
#include "invoices/InvoicesSection.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using rw::DataModule;
using rw::InvoicesSection;
using rw::MsgType;

namespace {

const QString kNoAppointments = QStringLiteral("There are no appointments for the selected month/year [RWL:L02993]");


// A month's visits around its edges, for two clients and two carers.
void addMonthEdges(const Fixture& f)
{
    f.add({"N30", "2019-11-30 23:00", "2019-12-01 01:00", 1});   // November's last evening
    f.add({"D01", "2019-12-01 00:00", "2019-12-01 00:30", 2});   // December's first minute
    f.add({"D05", "2019-12-05 09:00", "2019-12-05 10:00", 1});
    f.add({"D05E", "2019-12-05 08:00", "2019-12-05 08:30", 1});  // earlier the same day
    f.add({"D10S", "2019-12-10 09:00", "2019-12-10 10:00", 2, {"Ann Lee", "Bob Bell"}}); // shared
    f.add({"D12C", "2019-12-12 09:00", "2019-12-12 10:00", 0});  // a comment, no client
    f.add({"D14G", "2019-12-14 09:00", "2019-12-14 10:00", 99}); // a client since deleted
    f.add({"D31", "2019-12-31 23:00", "2020-01-01 01:00", 2});   // December's last evening
    f.add({"J01", "2020-01-01 00:00", "2020-01-01 00:30", 1});   // January's first minute
    f.add({"M10", "2020-03-10 09:00", "2020-03-10 10:00", 1});
    f.add({"A10", "2020-04-10 09:00", "2020-04-10 10:00", 2});
}

} // namespace

class TestInvoices : public QObject
{
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void enteringAndTheProposedNumber_data();
    void enteringAndTheProposedNumber();
    void newInvoicePageAndItsWayBack();
    void theYearAndTheNumberBoxes();
    void monthSearch_data();
    void monthSearch();
    void resultsGridColumns();
    void anotherMonthReplacesTheResults();
    void cancelButtons();
    void typedMonth_data();
    void typedMonth();
    void searchFailure();
    void editPageAndPayment();
    void leavingAndComingBack();
    void enteringRefusedWhenTablesCannotOpen();
    void invoiceGridsFollowTheInvoice();
    void detailGridReadsPastItsFirstPage();
};

void TestInvoices::enteringAndTheProposedNumber_data()
{
    QTest::addColumn<int>("invoices");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("number");
    QTest::newRow("empty table") << 0 << false << "1";
    QTest::newRow("twelve invoices") << 12 << true << "13";
}

void TestInvoices::enteringAndTheProposedNumber()
{
    QFETCH(int, invoices);
    QFETCH(bool, edit);
    QFETCH(QString, number);
    Fixture f(invoices);
    QVERIFY(f.data.invoicesTable()->isActive() && f.data.invoiceDetailsTable()->isActive());
    QCOMPARE(f.pages(), QStringList{"tsInvoice"});
    QCOMPARE(f.w<QPushButton>("btnEditInvoices")->isEnabled(), edit);
    QVERIFY(f.click("btnInsertInvoice"));
    QCOMPARE(f.w<QLineEdit>("InvoiceNum1")->text(), number);
    QVERIFY(f.messages().isEmpty());
}

// INSERT shows the new-invoice page on today's month and year with HOME disabled; only
// the upper CANCEL leads back, and HOME comes back with it.
void TestInvoices::newInvoicePageAndItsWayBack()
{
    Fixture f(3);
    QVERIFY(f.click("btnInsertInvoice"));
    QCOMPARE(f.pages(), QStringList{"tsInvoiceNew"});
    QVERIFY(!f.w<QPushButton>("btnInvoicesBack")->isEnabled());
    const QDate today = QDate::currentDate();
    QCOMPARE(f.w<QComboBox>("cbmonths1")->currentIndex(), today.month() - 1);
    QCOMPARE(f.w<QComboBox>("cbmonths1")->currentText(), f.w<QComboBox>("cbmonths1")->itemText(today.month() - 1));
    QCOMPARE(f.w<QSpinBox>("seYear1")->value(), today.year());
    QCOMPARE(f.section->chosenMonth(), today.month());

    QVERIFY(f.click("btnCancelAddingInvoice"));
    QCOMPARE(f.pages(), QStringList{"tsInvoice"});
    QVERIFY(f.w<QPushButton>("btnInvoicesBack")->isEnabled());
}

void TestInvoices::theYearAndTheNumberBoxes()
{
    Fixture f;
    QVERIFY(f.click("btnInsertInvoice"));
    auto* year = f.w<QSpinBox>("seYear1");
    // The current year and the next stay in reach; nothing before 1990.
    QCOMPARE(year->minimum(), 1990);
    QCOMPARE(year->maximum(), QDate::currentDate().year() + 1);
    year->setFocus();
    QTest::keyClicks(year, QStringLiteral("1999"));
    QCOMPARE(year->value(), QDate::currentDate().year());
    QTest::keyClick(year, Qt::Key_Up);
    QCOMPARE(year->value(), QDate::currentDate().year() + 1);
    QTest::keyClick(year, Qt::Key_Up);
    QCOMPARE(year->value(), QDate::currentDate().year() + 1);

    auto* number = f.w<QLineEdit>("InvoiceNum1");
    number->selectAll();
    QTest::keyClicks(number, QStringLiteral("inv-7a"));
    QCOMPARE(number->text(), QStringLiteral("INV-7A"));

    const QStringList months{"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                             "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
    auto* list = f.w<QComboBox>("cbmonths1");
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    QCOMPARE(items, months);
}

// Each row: the month and year searched, the rows found (appointment and schedule) in
// the grid's order: by client, then start date, then start time.
void TestInvoices::monthSearch_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("December 2019")
        << "DECEMBER" << 2019
        << QStringList{"D05E Ann Lee", "D05 Ann Lee", "D01 Ann Lee", "D10S Ann Lee", "D10S Bob Bell", "D31 Ann Lee"};
    QTest::newRow("November 2019: its last evening, not the next day") << "NOVEMBER" << 2019
                                                                        << QStringList{"N30 Ann Lee"};
    QTest::newRow("January 2020") << "JANUARY" << 2020 << QStringList{"J01 Ann Lee"};
}

void TestInvoices::monthSearch()
{
    QFETCH(QString, month);
    QFETCH(int, year);
    QFETCH(QStringList, rows);
    Fixture f;
    addMonthEdges(f);
    QVERIFY(f.click("btnInsertInvoice"));
    f.search(month, year);
    QVERIFY2(f.messages().isEmpty(), qPrintable(f.messages().join(u'\n')));
    QCOMPARE(f.found(), rows);
    // The window: the month's first day at midnight up to the next month's first day.
    const QDate first(year, f.section->chosenMonth(), 1);
    QCOMPARE(f.section->invoiceQuery()->param(QStringLiteral("D1")).toDateTime(), QDateTime(first, QTime(0, 0)));
    QCOMPARE(f.section->invoiceQuery()->param(QStringLiteral("D2")).toDateTime(),
             QDateTime(first.addMonths(1), QTime(0, 0)));
}

void TestInvoices::resultsGridColumns()
{
    Fixture f;
    addMonthEdges(f);
    QVERIFY(f.click("btnInsertInvoice"));
    f.search(QStringLiteral("DECEMBER"), 2019);
    const QAbstractItemModel* m = f.w<QTableView>("dbgInvoiceResults")->model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, QStringList({"ClientID", "ClientName", "ApptID", "StartDate", "StartTime", "EndDate", "EndTime",
                                   "Address1", "Address2", "Address3", "County", "Postcode", "EmployeeID",
                                   "SchedName"}));
    // The last row: the client's visit that runs into the new year, with the client's
    // address from the customer table.
    QStringList last;
    for (int c = 0; c < m->columnCount(); ++c)
        last << m->index(m->rowCount() - 1, c).data().toString();
    QCOMPARE(last, QStringList({"2", "Client 2", "D31", "31/12/2019", "23:00:00", "01/01/2020", "01:00:00",
                                "2 Mill Lane", "", "York", "Yorkshire", "YO1 1BB", "7", "Ann Lee"}));
    QCOMPARE(f.section->invoiceQuerySource()->dataset(), f.section->invoiceQuery());
}

// Without the lower CANCEL between them, a second search shows its own month only; one
// that finds nothing says so and empties the grid.
void TestInvoices::anotherMonthReplacesTheResults()
{
    Fixture f;
    addMonthEdges(f);
    QVERIFY(f.click("btnInsertInvoice"));
    f.search(QStringLiteral("MARCH"), 2020);
    QCOMPARE(f.found(), QStringList{"M10 Ann Lee"});
    f.search(QStringLiteral("APRIL"), 2020);
    QCOMPARE(f.found(), QStringList{"A10 Ann Lee"});
    QVERIFY(f.messages().isEmpty());

    f.search(QStringLiteral("MAY"), 2020);
    QCOMPARE(f.messages(), QStringList{kNoAppointments});
    QCOMPARE(f.services.messages.shown.first().type, MsgType::Error);
    QCOMPARE(f.found(), QStringList());
    QVERIFY(!f.section->invoiceQuery()->isActive());
    QCOMPARE(f.pages(), QStringList{"tsInvoiceNew"});
}

// The lower CANCEL empties the grid and stays; the upper one leaves the results open.
void TestInvoices::cancelButtons()
{
    Fixture f;
    addMonthEdges(f);
    QVERIFY(f.click("btnInsertInvoice"));
    f.search(QStringLiteral("MARCH"), 2020);
    QVERIFY(f.click("btnInvoiceCancel"));
    QCOMPARE(f.found(), QStringList());
    QCOMPARE(f.pages(), QStringList{"tsInvoiceNew"});

    f.search(QStringLiteral("APRIL"), 2020);
    QVERIFY(f.click("btnCancelAddingInvoice"));
    QVERIFY(f.click("btnInsertInvoice"));
    QCOMPARE(f.found(), QStringList{"A10 Ann Lee"});
}

// Text typed into the month list counts when it names a month (in any letter case);
// otherwise the search asks for a month and leaves what the grid shows.
void TestInvoices::typedMonth_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("a month in small letters") << " april" << QStringList{"A10 Ann Lee"} << QStringList();
    QTest::newRow("no month") << "Marchh" << QStringList{"M10 Ann Lee"}
                              << QStringList{"Choose a month from the list."};
    QTest::newRow("nothing") << "" << QStringList{"M10 Ann Lee"} << QStringList{"Choose a month from the list."};
}

void TestInvoices::typedMonth()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, messages);
    Fixture f;
    addMonthEdges(f);
    QVERIFY(f.click("btnInsertInvoice"));
    f.search(QStringLiteral("MARCH"), 2020);
    auto* months = f.w<QComboBox>("cbmonths1");
    months->lineEdit()->selectAll();
    months->lineEdit()->del();
    QTest::keyClicks(months->lineEdit(), typed);
    QVERIFY(f.click("btnSearchInvoices"));
    QCOMPARE(f.found(), rows);
    QCOMPARE(f.messages(), messages);
}

// A search the engine cannot run says so in the engine's words and leaves the grid empty.
void TestInvoices::searchFailure()
{
    Fixture f;
    addMonthEdges(f);
    QVERIFY(f.click("btnInsertInvoice"));
    f.search(QStringLiteral("MARCH"), 2020);
    f.exec(QStringLiteral("DROP TABLE GroupLink"));
    f.search(QStringLiteral("APRIL"), 2020);
    QCOMPARE(f.messages().size(), 1);
    QVERIFY2(f.messages().first().contains(QLatin1String("GroupLink"), Qt::CaseInsensitive),
             qPrintable(f.messages().first()));
    QCOMPARE(f.found(), QStringList());
    QCOMPARE(f.pages(), QStringList{"tsInvoiceNew"});
}

void TestInvoices::editPageAndPayment()
{
    Fixture f(2);
    QVERIFY(f.click("btnEditInvoices"));
    QCOMPARE(f.pages(), QStringList{"tsInvoiceEdit"});
    QVERIFY(f.w<QPushButton>("btnInvoicesBack")->isEnabled());

    auto* panel = f.w<QFrame>("panelPaid1");
    auto* method = f.w<QComboBox>("cbPaidMethod1");
    QVERIFY(!panel->isVisible());
    method->setCurrentIndex(3);
    f.w<QCalendarWidget>("mcPaid1")->setSelectedDate(QDate(2001, 2, 3));
    QTest::mouseClick(f.w<QCheckBox>("cbPaid1"), Qt::LeftButton);
    QVERIFY(panel->isVisible());
    QCOMPARE(method->currentText(), QStringLiteral("CASH"));
    QCOMPARE(f.w<QCalendarWidget>("mcPaid1")->selectedDate(), QDate::currentDate());
    QStringList methods;
    for (int i = 0; i < method->count(); ++i)
        methods << method->itemText(i);
    QCOMPARE(methods, QStringList({"CASH", "CHEQUE", "DIRECT DEBIT", "STANDING ORDER", "OTHER METHOD"}));
    QTest::mouseClick(f.w<QCheckBox>("cbPaid1"), Qt::LeftButton);
    QVERIFY(!panel->isVisible());

    QVERIFY(f.click("btnInvoiceEditBack"));
    QCOMPARE(f.pages(), QStringList{"tsInvoice"});
}

// HOME closes the invoice tables and keeps the search's result and the inner page;
// entering again opens the tables on the page that was left.
void TestInvoices::leavingAndComingBack()
{
    Fixture f(2);
    addMonthEdges(f);
    QVERIFY(f.click("btnInsertInvoice"));
    f.search(QStringLiteral("MARCH"), 2020);
    QVERIFY(f.click("btnCancelAddingInvoice"));
    QVERIFY(f.click("btnEditInvoices"));
    QTest::mouseClick(f.w<QCheckBox>("cbPaid1"), Qt::LeftButton);

    QSignalSpy home(f.section.get(), &rw::Section::homeRequested);
    QVERIFY(f.click("btnInvoicesBack"));
    QCOMPARE(home.size(), 1);
    QVERIFY(!f.data.invoicesTable()->isActive() && !f.data.invoiceDetailsTable()->isActive());
    QVERIFY(f.section->invoiceQuery()->isActive());

    QVERIFY(f.section->enter());
    QVERIFY(f.data.invoicesTable()->isActive() && f.data.invoiceDetailsTable()->isActive());
    QCOMPARE(f.pages(), QStringList{"tsInvoiceEdit"});
    QVERIFY(f.w<QCheckBox>("cbPaid1")->isChecked());
    QCOMPARE(f.found(), QStringList{"M10 Ann Lee"});
}

void TestInvoices::enteringRefusedWhenTablesCannotOpen()
{
    Fixture f(2, false);
    f.exec(QStringLiteral("DROP TABLE invoicedetails"));
    QVERIFY(!f.section->enter());
    QCOMPARE(f.messages().size(), 1);
    QVERIFY2(f.messages().first().contains(QLatin1String("invoicedetails"), Qt::CaseInsensitive),
             qPrintable(f.messages().first()));
    QCOMPARE(f.services.messages.shown.first().type, MsgType::Error);
    QVERIFY(!f.data.invoicesTable()->isActive() && !f.data.invoiceDetailsTable()->isActive());
}

// The invoices grid lists the invoices in the table's order with the current one
// chosen; the details grid shows the chosen invoice's rows. Choosing a row in the grid
// moves the table, and moving the table moves the grid.
void TestInvoices::invoiceGridsFollowTheInvoice()
{
    Fixture f(0, false);
    f.exec(QStringLiteral("INSERT INTO invoices (InvoiceCustNumber, InvoiceDateYear, InvoiceDateMonth, "
                          "InvoiceUniqueCode) VALUES (1, '2020', '02', 'B'), (2, '2019', '11', 'A'), "
                          "(1, '2020', '01', 'C')"));
    f.exec(QStringLiteral("INSERT INTO invoicedetails (InvoiceUniqueCode, InvoicePaidMethod) VALUES "
                          "('A', 'CASH'), ('B', 'CHEQUE'), ('A', 'OTHER METHOD'), ('c', 'CASH')"));
    QVERIFY(f.section->enter());
    auto* invoices = f.w<rw::DBGrid>("DBGrid1");
    auto* details = f.w<rw::DBGrid>("DBGrid2");
    QCOMPARE(f.gridColumn("DBGrid1", 4), QStringList({"A", "C", "B"}));
    QCOMPARE(invoices->currentIndex().row(), 0);
    QCOMPARE(f.gridColumn("DBGrid2", 4), QStringList({"CASH", "OTHER METHOD"}));

    // A row chosen in the grid.
    QTest::mouseClick(invoices->viewport(), Qt::LeftButton, {},
                      invoices->visualRect(invoices->model()->index(2, 1)).center());
    QCOMPARE(f.data.invoicesTable()->field(QStringLiteral("InvoiceUniqueCode")).asString(), QStringLiteral("B"));
    QCOMPARE(f.gridColumn("DBGrid2", 4), QStringList{"CHEQUE"});

    // The navigator moves the table; the grids follow.
    QTest::mouseClick(f.w<rw::DBNavigator>("DBNavigator3")->priorButton(), Qt::LeftButton);
    QCOMPARE(invoices->currentIndex().row(), 1);
    QCOMPARE(f.gridColumn("DBGrid2", 4), QStringList{"CASH"});
    QCOMPARE(details->currentIndex().row(), 0);
}

// More detail rows than one page: the grid reads them all, in order, without moving the
// table's own current row, and finds a current row that lies beyond what it has read.
void TestInvoices::detailGridReadsPastItsFirstPage()
{
    Fixture f(0, false);
    f.exec(QStringLiteral("INSERT INTO invoices (InvoiceDateYear, InvoiceDateMonth, InvoiceUniqueCode) VALUES "
                          "('2020', '01', 'A'), ('2020', '02', 'B')"));
    const int many = rw::TableModel::kPage * 2 + 5;
    for (int i = 0; i < many; ++i)
        f.exec(QStringLiteral("INSERT INTO invoicedetails (InvoiceUniqueCode, InvoicePaidMethod) VALUES ('A', 'M%1')")
                   .arg(i, 3, 10, QLatin1Char('0')));
    f.exec(QStringLiteral("INSERT INTO invoicedetails (InvoiceUniqueCode, InvoicePaidMethod) VALUES ('B', 'other')"));
    QVERIFY(f.section->enter());
    rw::Table* invoices = f.data.invoicesTable();
    rw::Table* details = f.data.invoiceDetailsTable();
    auto* grid = f.w<rw::DBGrid>("DBGrid2");
    QCOMPARE(grid->model()->rowCount(), rw::TableModel::kPage);

    details->next();
    const QStringList methods = f.gridColumn("DBGrid2", 4);
    QCOMPARE(methods.size(), many);
    QCOMPARE(methods.first(), QStringLiteral("M000"));
    QCOMPARE(methods.last(), QStringLiteral("M%1").arg(many - 1, 3, 10, QLatin1Char('0')));
    QCOMPARE(details->field(QStringLiteral("InvoicePaidMethod")).asString(), QStringLiteral("M001"));
    QCOMPARE(grid->currentIndex().row(), 1);

    // The next invoice's rows replace them; back on the first, its last row is found.
    invoices->next();
    QCOMPARE(f.gridColumn("DBGrid2", 4), QStringList{"other"});
    invoices->prior();
    QCOMPARE(grid->model()->rowCount(), rw::TableModel::kPage);
    details->last();
    QCOMPARE(grid->currentIndex().row(), many - 1);
    QCOMPARE(grid->model()->index(many - 1, 4).data().toString(), methods.last());
}

QTEST_MAIN(TestInvoices)
#include "tst_invoices.moc"
