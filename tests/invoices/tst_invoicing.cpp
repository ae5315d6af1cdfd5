// Making a month's invoices through the Invoices section's real widgets on a real
// database: the invoices, lines and totals of a month worked out by hand below, the
// same month made again, a later change of rate, a failure while writing, the payment
// fields, the printed and PDF invoices and the export for the accountant.
#include "InvoicesFixture.h"
#include "dataui/DBGrid.h"
#include "database/Table.h"
#include "invoices/Invoicing.h"
#include "platform/PrinterService.h"
#include "support/ScriptedPrinters.h"
#include "support/GuiChecks.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>

using rw::MsgButton;
using rw::MsgType;
namespace inv = rw::invoices;

using rwtest::pdfPages;

namespace {

// The month, worked out by hand at 18.50 an hour per carer:
//   Cy Cole (1)   C1A 03/01 09:00-10:00  Ann Lee            60 min x1 -> 18.50
//                 C1B 10/01 09:00-09:50  Ann Lee, Bob Bell  50 min x2 -> 30.83 (30.833...)
//                 C1D 20/01 22:00-00:00  Ann Lee           120 min x1 -> 37.00 (midnight ends the day)
//                 C1C 31/01 23:00-00:20  Ann Lee            80 min x1 -> 24.67 (24.666..., ends in February)
//                                                                total 111.00
//   Di Dent (2)   C2A 05/01 08:00-08:45  Ann Lee            45 min x1 -> 13.88 (13.875 rounds up)
//                 C2B 06/01 10:00-10:00  not billed: Invalid start and end times
//                                                                total  13.88
//   client 99     C9A 07/01 14:00-15:30  Ann Lee            90 min x1 -> 27.75 (deleted: "Client 99")
//                                                                total  27.75
//   a comment (no client) on 08/01 and December's last evening are not billed.
//   The month: 152.63 in three invoices, numbered 1, 2 and 3.
struct Expected
{
    const char* code;
    int client;
    const char* name;
    qint64 total;
};
const QList<Expected> kInvoices{{"1", 1, "Cy Cole", 11100}, {"2", 2, "Di Dent", 1388}, {"3", 99, "Client 99", 2775}};

const QStringList kLines{
    // code, visit, carers, carer count, minutes, rate, amount
    "1 C1A Ann Lee 1 60 1850 1850",       "1 C1B Ann Lee, Bob Bell 2 50 1850 3083",
    "1 C1D Ann Lee 1 120 1850 3700",      "1 C1C Ann Lee 1 80 1850 2467",
    "2 C2A Ann Lee 1 45 1850 1388",       "3 C9A Ann Lee 1 90 1850 2775"};

struct Month : Fixture
{
    QTemporaryDir out;

    explicit Month(int invoices = 0) : Fixture(invoices)
    {
        exec(QStringLiteral("INSERT INTO settings (CompanyName, Address1, Address2, PostCode, PhoneNumber, "
                            "PricePerHour) VALUES ('Kind Hands Care', '4 High Street', 'Otley', 'LS21 3AB', "
                            "'01943 000000', 18.5)"));
        add({"C1A", "2024-01-03 09:00", "2024-01-03 10:00", 1});
        add({"C1B", "2024-01-10 09:00", "2024-01-10 09:50", 1, {"Ann Lee", "Bob Bell"}});
        add({"C1D", "2024-01-20 22:00", "2024-01-20 00:00", 1});
        add({"C1C", "2024-01-31 23:00", "2024-02-01 00:20", 1});
        add({"C2A", "2024-01-05 08:00", "2024-01-05 08:45", 2});
        add({"C2B", "2024-01-06 10:00", "2024-01-06 10:00", 2});
        add({"C9A", "2024-01-07 14:00", "2024-01-07 15:30", 99});
        add({"CMT", "2024-01-08 09:00", "2024-01-08 10:00", 0});
        add({"DEC", "2023-12-31 23:00", "2024-01-01 01:00", 1});
    }

    // INSERT, a search of January 2024, then SAVE answered with `answer`.
    void make(MsgButton answer = MsgButton::Yes, const QString& number = {})
    {
        if (pages().first() != QLatin1String("tsInvoiceNew") && !click("btnInsertInvoice"))
            qFatal("INSERT is not offered");
        search(QStringLiteral("JANUARY"), 2024);
        if (!number.isEmpty())
            w<QLineEdit>("InvoiceNum1")->setText(number);
        services.messages.queueAnswer(answer);
        if (!click("LMDButton4"))
            qFatal("SAVE is not offered");
    }

    QStringList rows(const QString& sql) const
    {
        QSqlQuery q(rw::Database::connection(agency.data()));
        if (!rwtest::exec(q, sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        QStringList out;
        while (q.next()) {
            QStringList cells;
            // A truth as SQLite gives it, whichever engine answered.
            for (int c = 0; c < q.record().count(); ++c)
                cells << (q.value(c).typeId() == QMetaType::Bool ? QString::number(q.value(c).toInt())
                                                                  : q.value(c).toString());
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }

    QStringList invoiceRows() const
    {
        return rows(QStringLiteral("SELECT InvoiceUniqueCode, InvoiceCustNumber, InvoiceDateYear, InvoiceDateMonth "
                                   "FROM invoices ORDER BY InvoiceID"));
    }
    QStringList lineRows() const
    {
        return rows(QStringLiteral("SELECT InvoiceUniqueCode, ApptID, Carers, CarerCount, Minutes, RatePence, "
                                   "AmountPence FROM invoicelines ORDER BY LineUnique"));
    }
    int count(const char* table) const
    {
        return rows(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).first().toInt();
    }

    // The list's row of each invoice: number, client, amount, paid.
    QStringList listed() const
    {
        QAbstractItemModel* m = w<QTableView>("DBGrid1")->model();
        while (m->canFetchMore({}))
            m->fetchMore({});
        int client = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QLatin1String("Client"))
                client = c;
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << QStringList{m->index(r, 4).data().toString(), m->index(r, client).data().toString(),
                               m->index(r, client + 1).data().toString(), m->index(r, client + 2).data().toString()}
                       .join(QLatin1Char('|'));
        return out;
    }

    // Makes the list's row of this invoice number the current invoice.
    void choose(const QString& code)
    {
        if (!data.invoicesTable()->locate(QStringLiteral("InvoiceUniqueCode"), code))
            qFatal("no invoice %s", qPrintable(code));
    }
};


// RFC 4180 fields: quoted fields may hold commas, quotes (doubled) and line breaks.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << cell;
            cell.clear();
        } else if (c == QLatin1Char('\n')) {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
        } else if (c != QLatin1Char('\r')) {
            cell += c;
        }
    }
    return rows;
}

} // namespace

class TestInvoicing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RW_SKIP_WITHOUT_SERVER(); }
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void money_data();
    void money();
    void theMonthsInvoices();
    void sameMonthAgainWritesNothing();
    void answeringNoWritesNothing();
    void laterRateChangesNothingIssued();
    void failureWhileWritingLeavesNothing();
    void refusals_data();
    void refusals();
    void numbersCountOnPastThoseUsed();
    void paymentRoundTrip();
    void printedAndPdf();
    void exportParsesBack();
};

void TestInvoicing::money_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qint64>("pence"); // -1: refused
    QTest::newRow("whole") << QVariant(18.0) << qint64(1800);
    QTest::newRow("one decimal") << QVariant(18.5) << qint64(1850);
    QTest::newRow("binary near miss rounds as typed") << QVariant(0.285) << qint64(29);
    QTest::newRow("third decimal 5 rounds up") << QVariant(QStringLiteral("12.345")) << qint64(1235);
    QTest::newRow("third decimal 4 rounds down") << QVariant(QStringLiteral("12.3449")) << qint64(1234);
    QTest::newRow("text amount") << QVariant(QStringLiteral(" 7.5 ")) << qint64(750);
    QTest::newRow("integer") << QVariant(qint64(20)) << qint64(2000);
    QTest::newRow("negative") << QVariant(-1.0) << qint64(-1);
    QTest::newRow("words") << QVariant(QStringLiteral("ten")) << qint64(-1);
    QTest::newRow("null") << QVariant() << qint64(-1);
}

// The rate read exactly as typed, and each line rounded half up to the penny.
void TestInvoicing::money()
{
    QFETCH(QVariant, stored);
    QFETCH(qint64, pence);
    const std::optional<qint64> read = inv::ratePenceFromStored(stored);
    QCOMPARE(read.value_or(-1), pence);

    QCOMPARE(inv::lineAmount(45, 1, 1850), qint64(1388)); // 1387.5
    QCOMPARE(inv::lineAmount(50, 2, 1850), qint64(3083)); // 3083.33
    QCOMPARE(inv::lineAmount(80, 1, 1850), qint64(2467)); // 2466.67
    QCOMPARE(inv::lineAmount(1, 1, 29), qint64(0));       // 0.483
    QCOMPARE(inv::lineAmount(1, 1, 30), qint64(1));       // 0.5
    QCOMPARE(inv::decimalFromPence(5), QStringLiteral("0.05"));
    QCOMPARE(inv::decimalFromPence(123405), QStringLiteral("1234.05"));
    QCOMPARE(inv::hoursText(50), QStringLiteral("0.83"));
}

void TestInvoicing::theMonthsInvoices()
{
    Month f;
    f.make();

    // Asked first, with each client's visits, hours and amount and the month's total.
    QCOMPARE(f.services.messages.shown.size(), 1);
    const rw::ShownMessage& asked = f.services.messages.shown.first();
    QCOMPARE(asked.type, MsgType::Confirmation);
    QCOMPARE(asked.text, QStringLiteral("Make these invoices for JANUARY 2024?"));
    QVERIFY2(asked.detail.contains(QLatin1String("No. 1  Cy Cole: 4 visits, 6.00 hours, 111.00")), qPrintable(asked.detail));
    QVERIFY(asked.detail.contains(QLatin1String("No. 2  Di Dent: 1 visit, 0.75 hours, 13.88")));
    QVERIFY(asked.detail.contains(QLatin1String("No. 3  Client 99: 1 visit, 1.50 hours, 27.75")));
    QVERIFY(asked.detail.contains(QLatin1String("Total for the month: 152.63 in 3 invoices.")));
    QVERIFY(asked.detail.contains(QLatin1String("Di Dent, 06/01/2024 (C2B): Invalid start and end times")));
    QVERIFY(!asked.detail.contains(QLatin1String("CMT")));

    QCOMPARE(f.invoiceRows(), QStringList({"1 1 2024 01", "2 2 2024 01", "3 99 2024 01"}));
    QCOMPARE(f.rows(QStringLiteral("SELECT InvoiceUniqueCode, InvoicePaidYN FROM invoicedetails ORDER BY 1")),
             QStringList({"1 0", "2 0", "3 0"}));
    QCOMPARE(f.lineRows(), kLines);
    for (const Expected& e : kInvoices) {
        const std::optional<inv::StoredInvoice> stored = inv::loadInvoice(f.agency.data(), QLatin1String(e.code));
        QVERIFY(stored);
        QCOMPARE(stored->clientId, e.client);
        QCOMPARE(stored->clientName, QLatin1String(e.name));
        QCOMPARE(stored->totalPence(), e.total);
    }
    QCOMPARE(inv::loadInvoice(f.agency.data(), QStringLiteral("3"))->address,
             QStringList{inv::addressNotAvailable()});

    // The list shows whom each invoice is for, its amount and that it is not paid;
    // EDIT is offered now that there are invoices, and the next number is proposed.
    QVERIFY(f.click("btnCancelAddingInvoice"));
    QCOMPARE(f.listed(), QStringList({"1|Cy Cole|111.00|No", "2|Di Dent|13.88|No", "3|Client 99|27.75|No"}));
    QVERIFY(f.w<QPushButton>("btnEditInvoices")->isEnabled());
    QVERIFY(f.click("btnInsertInvoice"));
    QCOMPARE(f.w<QLineEdit>("InvoiceNum1")->text(), QStringLiteral("4"));
}

// A month already invoiced for a client is not invoiced again; a client with a new
// visit in it since is, and the page says who was skipped and why.
void TestInvoicing::sameMonthAgainWritesNothing()
{
    Month f;
    f.make();
    f.services.messages.clear();
    f.make();
    QCOMPARE(f.services.messages.shown.size(), 1);
    QCOMPARE(f.services.messages.shown.first().type, MsgType::Information);
    const QString said = f.services.messages.shown.first().text;
    QVERIFY2(said.contains(QLatin1String("No invoice is to be made for JANUARY 2024.")), qPrintable(said));
    QVERIFY(said.contains(QLatin1String("Already invoiced for the month, so not invoiced again:")));
    QVERIFY(said.contains(QLatin1String("Cy Cole (invoice 1)")) && said.contains(QLatin1String("Client 99 (invoice 3)")));
    QCOMPARE(f.count("invoices"), 3);
    QCOMPARE(f.count("invoicedetails"), 3);
    QCOMPARE(f.lineRows(), kLines);

    // A new client's visit: only that client is invoiced; Di Dent's mended visit is not
    // billed on a second invoice of the month.
    f.exec(QStringLiteral("INSERT INTO customer (BusinessUnique, Firstname, Surname) VALUES (3, 'Em', 'Eve')"));
    f.add({"C3A", "2024-01-15 09:00", "2024-01-15 09:30", 3});
    f.exec(QStringLiteral("UPDATE GroupAppt SET EndTime = '11:00:00' WHERE ApptID = 'C2B'"));
    f.services.messages.clear();
    f.make();
    QCOMPARE(f.invoiceRows().last(), QStringLiteral("4 3 2024 01"));
    QCOMPARE(f.count("invoices"), 4);
    QCOMPARE(f.lineRows().last(), QStringLiteral("4 C3A Ann Lee 1 30 1850 925"));
    QVERIFY(f.services.messages.shown.first().detail.contains(QLatin1String("Di Dent (invoice 2)")));

    // A visit moved into another month after it was billed is not billed there again.
    f.exec(QStringLiteral("UPDATE GroupAppt SET StartDate = '2024-02-03', EndDate = '2024-02-03' WHERE ApptID = 'C1A'"));
    f.services.messages.clear();
    f.search(QStringLiteral("FEBRUARY"), 2024);
    QVERIFY(f.click("LMDButton4"));
    QCOMPARE(f.services.messages.shown.size(), 1);
    QVERIFY2(f.services.messages.shown.first().text.contains(QLatin1String("(C1A): already billed on invoice 1")),
             qPrintable(f.services.messages.shown.first().text));
    QCOMPARE(f.count("invoices"), 4);
}

void TestInvoicing::answeringNoWritesNothing()
{
    Month f;
    f.make(MsgButton::No);
    QCOMPARE(f.services.messages.shown.size(), 1);
    QCOMPARE(f.count("invoices") + f.count("invoicedetails") + f.count("invoicelines"), 0);
    QVERIFY(!f.w<QPushButton>("btnEditInvoices")->isEnabled());
}

// The rate is the one in force when the invoice was made, kept on its lines.
void TestInvoicing::laterRateChangesNothingIssued()
{
    Month f;
    f.make();
    f.exec(QStringLiteral("UPDATE settings SET PricePerHour = 25"));
    QVERIFY(f.click("btnCancelAddingInvoice"));
    QVERIFY(f.click("btnInvoicesBack"));
    QVERIFY(f.section->enter());
    QCOMPARE(f.lineRows(), kLines);
    QCOMPARE(f.listed(), QStringList({"1|Cy Cole|111.00|No", "2|Di Dent|13.88|No", "3|Client 99|27.75|No"}));
    QCOMPARE(inv::loadMonth(f.agency.data(), 2024, 1).first().totalPence(), qint64(11100));
}

// One failing line leaves no invoice, detail row or line of the month, and says why.
void TestInvoicing::failureWhileWritingLeavesNothing()
{
    Month f;
    f.exec(rwtest::refusingTrigger(QStringLiteral("refuse"), QStringLiteral("invoicelines"),
                                   QStringLiteral("NEW.ApptID = 'C9A'"), QStringLiteral("the disk is full")));
    f.make();
    QCOMPARE(f.services.messages.shown.size(), 2);
    const rw::ShownMessage& said = f.services.messages.shown.last();
    QCOMPARE(said.type, MsgType::Error);
    QCOMPARE(said.text, QStringLiteral("The month's invoices could not be made. Nothing of the month has been written."));
    QVERIFY2(said.detail.contains(QLatin1String("the disk is full")), qPrintable(said.detail));
    QCOMPARE(f.count("invoices") + f.count("invoicedetails") + f.count("invoicelines"), 0);

    // Once the fault is gone the same month is made whole.
    f.exec(rwtest::droppingTrigger(QStringLiteral("refuse"), QStringLiteral("invoicelines")));
    f.services.messages.clear();
    QVERIFY(f.click("LMDButton4"));
    QCOMPARE(f.lineRows(), kLines);
}

void TestInvoicing::refusals_data()
{
    QTest::addColumn<QString>("rate");   // the stored PricePerHour, as SQL
    QTest::addColumn<QString>("number"); // InvoiceNum1
    QTest::addColumn<bool>("search");
    QTest::addColumn<QString>("message");
    QTest::newRow("no search") << "18.5" << "1" << false
                               << "Find the month's appointments first: SAVE makes the invoices of the month found.";
    QTest::newRow("no rate") << "0" << "1" << true << "Set the agency's hourly rate in Settings before making invoices.";
    QTest::newRow("rate not set") << "NULL" << "1" << true
                                  << "Set the agency's hourly rate in Settings before making invoices.";
    QTest::newRow("number without digits")
        << "18.5" << "INV" << true
        << "The invoice number INV does not end in digits, so the month's invoices cannot be numbered on from it.";
    QTest::newRow("numbers outgrow the field")
        << "18.5" << "INV999" << true
        << "The invoice number INV1000 is longer than the 6 characters an invoice number holds.";
}

void TestInvoicing::refusals()
{
    QFETCH(QString, rate);
    QFETCH(QString, number);
    QFETCH(bool, search);
    QFETCH(QString, message);
    Month f;
    f.exec(QStringLiteral("UPDATE settings SET PricePerHour = %1").arg(rate));
    QVERIFY(f.click("btnInsertInvoice"));
    if (search)
        f.search(QStringLiteral("JANUARY"), 2024);
    f.w<QLineEdit>("InvoiceNum1")->setText(number);
    QVERIFY(f.click("LMDButton4"));
    QCOMPARE(f.messages(), QStringList{message});
    QCOMPARE(f.count("invoices") + f.count("invoicedetails") + f.count("invoicelines"), 0);
}

// Numbers count on from the one typed, keeping its letters and width and passing over
// those already used by earlier invoices.
void TestInvoicing::numbersCountOnPastThoseUsed()
{
    Month f;
    f.exec(QStringLiteral("INSERT INTO invoices (InvoiceCustNumber, InvoiceDateYear, InvoiceDateMonth, "
                          "InvoiceUniqueCode) VALUES (2, '2023', '12', 'a99')"));
    f.make(MsgButton::Yes, QStringLiteral("A98"));
    QCOMPARE(f.invoiceRows().mid(1), QStringList({"A98 1 2024 01", "A100 2 2024 01", "A101 99 2024 01"}));
}

void TestInvoicing::paymentRoundTrip()
{
    Month f;
    f.make();
    QVERIFY(f.click("btnCancelAddingInvoice"));
    f.choose(QStringLiteral("2"));
    QVERIFY(f.click("btnEditInvoices"));
    QCOMPARE(f.w<QLabel>("lblEditInvoice")->text(), QStringLiteral("Invoice 2: Di Dent, JANUARY 2024, 13.88"));
    QVERIFY(!f.w<QCheckBox>("cbPaid1")->isChecked());
    QTest::mouseClick(f.w<QCheckBox>("cbPaid1"), Qt::LeftButton);
    f.w<QComboBox>("cbPaidMethod1")->setCurrentIndex(1);
    f.w<QCalendarWidget>("mcPaid1")->setSelectedDate(QDate(2024, 2, 10));
    QVERIFY(f.click("btnSavePayment"));
    QCOMPARE(f.pages(), QStringList{"tsInvoice"});
    QCOMPARE(f.rows(QStringLiteral("SELECT InvoiceUniqueCode, InvoicePaidYN, InvoicePaidDate, InvoicePaidMethod "
                                   "FROM invoicedetails ORDER BY 1")),
             QStringList({"1 0  ", "2 1 2024-02-10 CHEQUE", "3 0  "}));
    QCOMPARE(f.listed().at(1), QStringLiteral("2|Di Dent|13.88|Yes"));

    // Read back after leaving the section, on another invoice first.
    QVERIFY(f.click("btnInvoicesBack"));
    QVERIFY(f.section->enter());
    f.choose(QStringLiteral("1"));
    QVERIFY(f.click("btnEditInvoices"));
    QVERIFY(!f.w<QCheckBox>("cbPaid1")->isChecked());
    QVERIFY(!f.w<QWidget>("panelPaid1")->isVisible());
    QVERIFY(f.click("btnInvoiceEditBack"));
    f.choose(QStringLiteral("2"));
    QVERIFY(f.click("btnEditInvoices"));
    QVERIFY(f.w<QCheckBox>("cbPaid1")->isChecked());
    QVERIFY(f.w<QWidget>("panelPaid1")->isVisible());
    QCOMPARE(f.w<QComboBox>("cbPaidMethod1")->currentText(), QStringLiteral("CHEQUE"));
    QCOMPARE(f.w<QCalendarWidget>("mcPaid1")->selectedDate(), QDate(2024, 2, 10));

    // Cleared again: not paid, and neither a date nor a method kept.
    QTest::mouseClick(f.w<QCheckBox>("cbPaid1"), Qt::LeftButton);
    QVERIFY(f.click("btnSavePayment"));
    QCOMPARE(f.rows(QStringLiteral("SELECT InvoicePaidYN, InvoicePaidDate IS NULL, InvoicePaidMethod IS NULL "
                                   "FROM invoicedetails WHERE InvoiceUniqueCode = '2'")),
             QStringList{"0 1 1"});

    // An invoice made elsewhere, without its detail row, gets one when paid.
    f.exec(QStringLiteral("INSERT INTO invoices (InvoiceCustNumber, InvoiceDateYear, InvoiceDateMonth, "
                          "InvoiceUniqueCode) VALUES (2, '2023', '11', 'OLD1')"));
    f.section->onHomeClicked();
    QVERIFY(f.section->enter());
    f.choose(QStringLiteral("OLD1"));
    QVERIFY(f.click("btnEditInvoices"));
    QTest::mouseClick(f.w<QCheckBox>("cbPaid1"), Qt::LeftButton);
    QVERIFY(f.click("btnSavePayment"));
    QCOMPARE(f.rows(QStringLiteral("SELECT InvoicePaidYN, InvoicePaidMethod FROM invoicedetails "
                                   "WHERE InvoiceUniqueCode = 'OLD1'")),
             QStringList{"1 CASH"});
}

// The invoice as printed and as PDF: the agency, the client, the number and month,
// every line and the total; a month's invoices as one job, one invoice to a page.
void TestInvoicing::printedAndPdf()
{
    Month f;
    QImage logo(40, 40, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QSqlQuery setLogo(rw::Database::connection(f.agency.data()));
    setLogo.prepare(QStringLiteral("UPDATE settings SET Logo = ?"));
    setLogo.addBindValue(rw::pictureFieldFromImage(logo));
    QVERIFY(setLogo.exec());
    f.make();
    QVERIFY(f.click("btnCancelAddingInvoice"));

    const QString pdf = QDir(f.out.path()).filePath(QStringLiteral("invoice-1.pdf"));
    f.services.files.queueFile(pdf);
    f.choose(QStringLiteral("1"));
    QVERIFY(f.click("btnInvoicePdf"));
    QCOMPARE(f.services.files.requests.last().filter, QStringLiteral("PDF files (*.pdf)"));
    QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), 1);
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QVERIFY(images.waitForFinished(30000));
    // A heading of two lines, then one line per picture: the logo.
    QCOMPARE(QString::fromUtf8(images.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).size(), 3);
    const QString page = pages.first();
    for (const char* expected :
         {"Kind Hands Care", "4 High Street, Otley, LS21 3AB, Tel. 01943 000000", "INVOICE", "Cy Cole",
          "1 Mill Lane", "Upton", "LS1 1AA", "Invoice No. 1", "Month: JANUARY 2024",
          "03/01/2024 09:00 10:00 Ann Lee 1.00 £18.50 £18.50",
          "10/01/2024 09:00 09:50 Ann Lee, Bob Bell 1.67 £18.50 £30.83",
          "20/01/2024 22:00 00:00 Ann Lee 2.00 £18.50 £37.00",
          "31/01/2024 23:00 00:20 Ann Lee 1.33 £18.50 £24.67", "Total £111.00"})
        QVERIFY2(page.contains(QString::fromUtf8(expected)), qPrintable(expected + QStringLiteral(" not in: ") + page));

    rwtest::ScriptedPrinterService printers{{QStringLiteral("Office Laser")}};
    printers.outputFolder = f.out.path();
    rw::Printers::setService(&printers);
    QVERIFY(f.click("btnPrintMonthInvoices"));
    rw::Printers::setService(nullptr);
    QCOMPARE(printers.printed().size(), 1);
    QCOMPARE(printers.printed().first().title, QStringLiteral("Invoices JANUARY 2024"));
    pages = pdfPages(printers.printed().first().file);
    QCOMPARE(pages.size(), 3);
    QVERIFY(pages[0].contains(QString::fromUtf8("Invoice No. 1")) && pages[0].contains(QString::fromUtf8("Total £111.00")));
    QVERIFY(pages[1].contains(QString::fromUtf8("Invoice No. 2")) && pages[1].contains(QString::fromUtf8("Total £13.88")));
    QVERIFY(pages[2].contains(QString::fromUtf8("Client 99")) && pages[2].contains(QString::fromUtf8("address not available")) &&
            pages[2].contains(QString::fromUtf8("Total £27.75")));
    QVERIFY(f.messages().size() == 1); // the question only
}

// What the accountant receives reads back to the invoices' figures.
void TestInvoicing::exportParsesBack()
{
    Month f;
    f.exec(QStringLiteral("UPDATE customer SET Firstname = '=Cy, \"the elder\"' WHERE BusinessUnique = 1"));
    f.make();
    QVERIFY(f.click("btnCancelAddingInvoice"));
    const QString path = QDir(f.out.path()).filePath(QStringLiteral("january.csv"));
    f.services.files.queueFile(path);
    QVERIFY(f.click("btnExportInvoices"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(file.readAll()));
    QCOMPARE(rows.first(), inv::csvHeader());
    QCOMPARE(rows.size(), 1 + kLines.size());
    const QStringList header = rows.first();
    auto col = [&](const char* name) { return int(header.indexOf(QLatin1String(name))); };
    QMap<QString, qint64> totals;
    QStringList lines;
    for (const QStringList& r : rows.mid(1)) {
        QCOMPARE(r.size(), header.size());
        const std::optional<qint64> amount = inv::penceFromDecimal(r[col("Amount")]);
        QVERIFY(amount && r[col("Amount")].contains(QLatin1Char('.')) && r[col("Amount")].section('.', 1).size() == 2);
        totals[r[col("InvoiceNumber")]] += *amount;
        QCOMPARE(QDate::fromString(r[col("StartDate")], Qt::ISODate).isValid(), true);
        QCOMPARE(r[col("Year")] + r[col("Month")], QStringLiteral("20241"));
        lines << r[col("VisitID")] + QLatin1Char(' ') + r[col("CarerCount")] + QLatin1Char(' ') + r[col("RatePerHour")];
    }
    QCOMPARE(lines, QStringList({"C1A 1 18.50", "C1B 2 18.50", "C1D 1 18.50", "C1C 1 18.50", "C2A 1 18.50",
                                 "C9A 1 18.50"}));
    for (const Expected& e : kInvoices)
        QCOMPARE(totals.value(QLatin1String(e.code)), e.total);
    // A name that a spreadsheet would take for a formula is kept as text.
    QCOMPARE(rows[1][col("ClientName")], QStringLiteral("'=Cy, \"the elder\" Cole"));
    QCOMPARE(rows[1][col("InvoiceTotal")], QStringLiteral("111.00"));
}

QTEST_MAIN(TestInvoicing)
#include "tst_invoicing.moc"
