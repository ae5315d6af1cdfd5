/*
 * Runs the Invoices section as three tab pages over the invoice and invoice-detail tables that the
 * DataModule holds, plus a month search query the section owns. Entering opens both tables and
 * HOME closes them again. On the new-invoice page a month and year bound the search, and SAVE
 * plans that searched month's invoices, asks for confirmation, writes them and refreshes the list.
 * Each invoice's client, total and paid flag come from a cache keyed by invoice code, which is
 * cleared whenever invoices may have changed. Printing, PDF and CSV export read the invoice or
 * month in view from the data folder and turn engine or print failures into messages.
 */
#include "invoices/InvoicesSection.h"

#include "database/DatasetModel.h"
#include "database/DataModule.h"
#include "dataui/DBGrid.h"
#include "dataui/DataControls.h"
#include "dataui/Pages.h"
#include "database/Table.h"
#include "database/TableModel.h"
#include "invoices/InvoicePrint.h"
#include "invoices/InvoiceQueries.h"
#include "platform/FileDialogService.h"
#include "platform/MessageService.h"
#include "platform/PrinterService.h"
#include "records/RecordSection.h"
#include "ui_InvoicesSection.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QValidator>

namespace rw {

namespace {

const QString kNoAppointments = QStringLiteral("There are no appointments for the selected month/year [RWL:L02993]");
const QString kChooseMonth = QStringLiteral("Choose a month from the list.");
const QString kSearchFirst = QStringLiteral("Find the month's appointments first: SAVE makes the invoices of the month "
                                            "found.");
const QString kNotWritten = QStringLiteral("The month's invoices could not be made. Nothing of the month has been "
                                           "written.");
const QString kPaymentNotSaved = QStringLiteral("The payment details could not be saved.");
const QString kNotPrinted = QStringLiteral("The invoices could not be printed.");
const QString kNotExported = QStringLiteral("The invoices could not be exported.");
const QString kInvoiceUnreadable = QStringLiteral("The invoice could not be read.");

// Lowest year the year box accepts; the top of its range moves with the clock through lastYear().
constexpr int kFirstYear = 1990;

// Visits are booked ahead: the year box reaches next year.
int lastYear() { return QDate::currentDate().year() + 1; }

// Whatever is typed or pasted stands in capitals.
class CapitalsValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Rewrites the text in place and always answers Acceptable, so no input is refused; the cursor
    // position argument is left untouched.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

InvoicesSection::InvoicesSection(const InvoicesServices& services, QWidget* parent)
    : rw::Section(parent), m_services(services)
{
    // The query and its source are made before the form, because setUpControls builds the results
    // model over m_invoiceQuery and needs it to exist.
    m_invoiceQuery = rw::invoices::newInvoiceQuery(this);
    m_invoiceQuerySource = new rw::DataSource(this);
    m_invoiceQuerySource->setObjectName(QStringLiteral("dsQueryInvoice"));
    m_invoiceQuerySource->setDataset(m_invoiceQuery);

    // The generated form is only needed while its widget pointers are copied out; the widgets
    // themselves are children of this section.
    Ui::InvoicesSection ui;
    ui.setupUi(this);
    takeControls(ui);
    // Must follow takeControls: it configures the widgets through the member pointers that
    // takeControls fills.
    setUpControls();

    connect(m_homeButton, &QPushButton::clicked, this, &InvoicesSection::onHomeClicked);
    connect(m_insertInvoiceButton, &QPushButton::clicked, this, &InvoicesSection::onInsertInvoiceClicked);
    connect(m_editInvoicesButton, &QPushButton::clicked, this, &InvoicesSection::onEditInvoicesClicked);
    connect(m_searchInvoicesButton, &QPushButton::clicked, this, &InvoicesSection::onSearchInvoicesClicked);
    connect(m_cancelAddingInvoiceButton, &QPushButton::clicked, this, &InvoicesSection::onCancelAddingInvoiceClicked);
    connect(m_invoiceCancelButton, &QPushButton::clicked, this, &InvoicesSection::onInvoiceCancelClicked);
    connect(m_invoiceEditBackButton, &QPushButton::clicked, this, &InvoicesSection::onInvoiceEditBackClicked);
    connect(m_paidCheck, &QCheckBox::toggled, this, &InvoicesSection::onPaidClicked);
    connect(m_saveButton, &QPushButton::clicked, this, &InvoicesSection::onSaveInvoicesClicked);
    connect(m_savePaymentButton, &QPushButton::clicked, this, &InvoicesSection::onSavePaymentClicked);
    connect(m_printInvoiceButton, &QPushButton::clicked, this, &InvoicesSection::onPrintInvoiceClicked);
    connect(m_printMonthButton, &QPushButton::clicked, this, &InvoicesSection::onPrintMonthClicked);
    connect(m_pdfButton, &QPushButton::clicked, this, &InvoicesSection::onInvoicePdfClicked);
    connect(m_exportButton, &QPushButton::clicked, this, &InvoicesSection::onExportInvoicesClicked);

    // The section always opens on the invoice list, whichever page the form was saved on.
    rw::showPages(m_pages, m_listPage);
}

// Both tables belong to the DataModule handed in the services, so services().data must be set
// before any method that reaches them.
rw::Table* InvoicesSection::invoices() const { return services().data->invoicesTable(); }
rw::Table* InvoicesSection::details() const { return services().data->invoiceDetailsTable(); }

rw::SectionPlace InvoicesSection::place() const
{
    return {QStringLiteral("tsInvoices"), tr("Invoices"), 6, QStringLiteral("LMDShapeButton1"), tr("Invoices"),
            tr("click for invoices"), rw::SectionPlace::Colour::Red, 1, 2};
}

// Their order is the results grid's column order, applied through setFieldNames.
QStringList InvoicesSection::resultColumns()
{
    return {QStringLiteral("ClientID"),  QStringLiteral("ClientName"), QStringLiteral("ApptID"),
            QStringLiteral("StartDate"), QStringLiteral("StartTime"),  QStringLiteral("EndDate"),
            QStringLiteral("EndTime"),   QStringLiteral("Address1"),   QStringLiteral("Address2"),
            QStringLiteral("Address3"),  QStringLiteral("County"),     QStringLiteral("Postcode"),
            QStringLiteral("EmployeeID"), QStringLiteral("SchedName")};
}

// ---------------------------------------------------------------- the form

void InvoicesSection::takeControls(const Ui::InvoicesSection& ui)
{
    // Each name here is a member the form compiler makes from an object name, so renaming a widget
    // in the form breaks the build until this list follows.
    m_pages = ui.PageControl6;
    m_listPage = ui.tsInvoice;
    m_newPage = ui.tsInvoiceNew;
    m_editPage = ui.tsInvoiceEdit;
    m_homeButton = ui.btnInvoicesBack;
    m_invoicesGrid = ui.DBGrid1;
    m_navigator = ui.DBNavigator3;
    m_detailsGrid = ui.DBGrid2;
    m_insertInvoiceButton = ui.btnInsertInvoice;
    m_editInvoicesButton = ui.btnEditInvoices;
    m_monthCombo = ui.cbmonths1;
    m_yearSpin = ui.seYear1;
    m_invoiceNumberEdit = ui.InvoiceNum1;
    m_searchInvoicesButton = ui.btnSearchInvoices;
    m_cancelAddingInvoiceButton = ui.btnCancelAddingInvoice;
    m_resultsGrid = ui.dbgInvoiceResults;
    m_saveButton = ui.LMDButton4;
    m_invoiceCancelButton = ui.btnInvoiceCancel;
    m_paidCheck = ui.cbPaid1;
    m_paidPanel = ui.panelPaid1;
    m_paidMethodCombo = ui.cbPaidMethod1;
    m_paidCalendar = ui.mcPaid1;
    m_invoiceEditBackButton = ui.btnInvoiceEditBack;
    m_savePaymentButton = ui.btnSavePayment;
    m_editInvoiceLabel = ui.lblEditInvoice;
    m_printInvoiceButton = ui.btnPrintInvoice;
    m_printMonthButton = ui.btnPrintMonthInvoices;
    m_pdfButton = ui.btnInvoicePdf;
    m_exportButton = ui.btnExportInvoices;
}

// The grids' data, the year's range and the invoice number's capitals.
void InvoicesSection::setUpControls()
{
    // The invoice grid and the navigator are given the same data source.
    m_invoicesGrid->setDataSource(services().data->invoicesSource());
    m_navigator->setDataSource(services().data->invoicesSource());
    m_detailsGrid->setDataSource(services().data->invoiceDetailsSource());
    // Beside each invoice's own fields: whom it is for, what it comes to, whether it is paid.
    rw::TableModel* list = m_invoicesGrid->tableModel();
    // All three computed columns are keyed by this field and go through standing(), so a row's
    // three cells read its standing from the data folder once; for code 42, Client reads it, and
    // Amount and Paid find it in m_standings.
    const QString code = QStringLiteral("InvoiceUniqueCode");
    list->addComputedColumn(QStringLiteral("Client"), code,
                            [this](const QVariant& key) { return standing(key.toString()).clientName; });
    list->addComputedColumn(QStringLiteral("Amount"), code, [this](const QVariant& key) {
        // The standing holds the total as whole pence; decimalFromPence makes the shown amount
        // from it.
        return rw::invoices::decimalFromPence(standing(key.toString()).totalPence);
    });
    list->addComputedColumn(QStringLiteral("Paid"), code, [this](const QVariant& key) {
        return standing(key.toString()).paid ? QStringLiteral("Yes") : QStringLiteral("No");
    });
    // With current year Y the box spans 1990 to Y+1; onInsertInvoiceClicked moves the top again in
    // case the year has turned since.
    m_yearSpin->setRange(kFirstYear, lastYear());
    // The validator is parented to the edit, so it is deleted with it.
    m_invoiceNumberEdit->setValidator(new CapitalsValidator(m_invoiceNumberEdit));

    // Every row the same height: the view then never measures the rows it does not show.
    m_resultsGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Six pixels above the font height gives each fixed row its room.
    m_resultsGrid->verticalHeader()->setDefaultSectionSize(m_resultsGrid->fontMetrics().height() + 6);
    // The results grid shows the search query's rows, restricted to the fields of resultColumns().
    m_resultsModel = new rw::DatasetModel(m_invoiceQuery, this);
    m_resultsModel->setFieldNames(resultColumns());
    m_resultsGrid->setModel(m_resultsModel);
}

// ---------------------------------------------------------------- entering and leaving

void InvoicesSection::showEngineError(const QString& text, bool damaged)
{
    // The engine's own text comes first; a damaged file adds a second, separate message.
    rw::Messages::error(text);
    if (damaged)
        rw::Messages::error(rw::damagedFileMessage());
}

bool InvoicesSection::enter()
{
    try {
        // Invoices opens before details; on any failure both are closed, so the section is never
        // left with one table open, and false refuses entry.
        invoices()->open();
        details()->open();
    } catch (const rw::DbError& e) {
        details()->close();
        invoices()->close();
        showEngineError(e.text(), e.damaged());
        return false;
    }
    // Standings read before leaving may be stale, so the cache starts empty on each entry.
    m_standings.clear();
    offerInvoiceButtons();
    return true;
}

// The invoices table's database name serves as the folder every invoicing call and the search
// query read.
QString InvoicesSection::dataFolder() const { return invoices()->databaseName(); }

QString InvoicesSection::workingFolder() const
{
    // With no working folder configured, the file dialogs propose names in the process's current
    // directory.
    return services().workingFolder.isEmpty() ? QDir::currentPath() : services().workingFolder;
}

// EDIT, printing and export have something to work on once there is an invoice.
void InvoicesSection::offerInvoiceButtons()
{
    bool any = false;
    try {
        // An engine error while checking is treated as having no invoices: the buttons are
        // disabled and no message is shown.
        any = invoices()->isActive() && !invoices()->isEmpty();
    } catch (const rw::DbError&) {
        any = false;
    }
    // INSERT is not in this list and stays usable even with no invoices.
    for (QPushButton* b : {m_editInvoicesButton, m_printInvoiceButton, m_printMonthButton, m_pdfButton, m_exportButton})
        b->setEnabled(any);
}

const rw::invoices::InvoiceStanding& InvoicesSection::standing(const QString& code)
{
    // On a miss the standing is read and stored, even when the read failed: a failed code then
    // keeps the default standing until the cache is cleared, instead of being read again for every
    // cell.
    auto found = m_standings.find(code);
    if (found == m_standings.end()) {
        rw::invoices::InvoiceStanding read;
        try {
            read = rw::invoices::invoiceStanding(dataFolder(), code);
        } catch (const rw::DbError&) {
            // The grid shows what it can; the invoice's own fields still stand.
        }
        found = m_standings.insert(code, read);
    }
    // The reference points into m_standings, and a later insert or clear can invalidate it, so it
    // should not be held across another standing() call.
    return *found;
}

void InvoicesSection::invoicesChanged()
{
    // The cache is cleared before the refresh and the model rereads, so the computed columns read
    // fresh standings; the rereads and button update still run if the refresh throws.
    m_standings.clear();
    try {
        invoices()->refresh();
    } catch (const rw::DbError& e) {
        showEngineError(e.text(), e.damaged());
    }
    m_invoicesGrid->tableModel()->reread();
    m_detailsGrid->tableModel()->reread();
    offerInvoiceButtons();
}

void InvoicesSection::onHomeClicked()
{
    // The search's result and the payment fields stay as they are.
    invoices()->close();
    // leave() comes here too, so a restore closes the tables the same way.
    details()->close();
    emit homeRequested();
}

// ---------------------------------------------------------------- the list page

void InvoicesSection::onInsertInvoiceClicked()
{
    // HOME stays disabled while the new-invoice page is open and is enabled again by
    // onCancelAddingInvoiceClicked.
    m_homeButton->setEnabled(false);
    rw::showPages(m_pages, m_newPage);
    const QDate today = QDate::currentDate();
    // The combo's items are taken to be the months in calendar order, index 0 for month 1, as
    // chosenMonth also assumes.
    m_monthCombo->setCurrentIndex(today.month() - 1);
    m_yearSpin->setMaximum(lastYear());
    m_yearSpin->setValue(today.year());
    try {
        // With 41 stored invoices the proposed number is 42; when the count cannot be read the
        // field is left empty.
        m_invoiceNumberEdit->setText(QString::number(invoices()->recordCount() + 1));
    } catch (const rw::DbError& e) {
        m_invoiceNumberEdit->clear();
        showEngineError(e.text(), e.damaged());
    }
}

void InvoicesSection::onEditInvoicesClicked()
{
    rw::showPages(m_pages, m_editPage);
    // The edit page shows the payment of whichever invoice row is current when EDIT is pressed.
    loadPayment();
}

// ---------------------------------------------------------------- the new-invoice page

int InvoicesSection::chosenMonth() const
{
    // The trimmed text is matched case-insensitively against the items; a match at index 2 gives
    // 3, and text matching no item gives 0.
    const int at = m_monthCombo->findText(m_monthCombo->currentText().trimmed(), Qt::MatchFixedString);
    return at < 0 ? 0 : at + 1;
}

void InvoicesSection::onSearchInvoicesClicked()
{
    const int month = chosenMonth();
    if (month == 0) {
        rw::Messages::warning(kChooseMonth);
        return;
    }
    // The month runs from its first day at midnight up to, not including, the next
    // month's first day: a visit belongs to the month it starts in.
    const QDate first(m_yearSpin->value(), month, 1);
    // SAVE invoices these stored values rather than the current combo and spin box, so changing
    // them after a search does not change what SAVE makes.
    m_searchedYear = first.year();
    m_searchedMonth = month;
    try {
        // Closing first makes open() run the search again with the new database and bounds instead
        // of keeping the previous result.
        m_invoiceQuery->close();
        m_invoiceQuery->setDatabaseName(invoices()->databaseName());
        m_invoiceQuery->setParam(QStringLiteral("D1"), first.startOfDay());
        m_invoiceQuery->setParam(QStringLiteral("D2"), first.addMonths(1).startOfDay());
        m_invoiceQuery->open();
    } catch (const rw::DbError& e) {
        m_invoiceQuery->close();
        showEngineError(e.text(), e.damaged());
        return;
    }
    if (m_invoiceQuery->isEmpty()) {
        // A month with no visits leaves the query closed, so the results grid has nothing to show.
        rw::Messages::error(kNoAppointments);
        m_invoiceQuery->close();
    }
}

void InvoicesSection::onCancelAddingInvoiceClicked()
{
    rw::showPages(m_pages, m_listPage);
    m_homeButton->setEnabled(true);
}

void InvoicesSection::onInvoiceCancelClicked()
{
    // Clearing the remembered month makes a later SAVE warn that a search is needed first.
    m_invoiceQuery->close();
    m_searchedYear = m_searchedMonth = 0;
}

void InvoicesSection::onSaveInvoicesClicked()
{
    if (m_searchedMonth == 0) {
        rw::Messages::warning(kSearchFirst);
        return;
    }
    namespace inv = rw::invoices;
    inv::MonthPlan plan;
    try {
        // The hourly rate is read once and passed in, and planMonth works from the searched year
        // and month plus the number typed in InvoiceNum1.
        const qint64 rate = inv::storedHourlyRate(dataFolder());
        plan = inv::planMonth(dataFolder(), m_searchedYear, m_searchedMonth, m_invoiceNumberEdit->text(), rate);
    } catch (const inv::PlanError& e) {
        rw::Messages::error(e.text());
        return;
    } catch (const rw::DbError& e) {
        showEngineError(e.text(), e.damaged());
        return;
    }
    // When the plan holds no invoices its summary is shown, and nothing is asked or written.
    if (plan.invoices.isEmpty()) {
        rw::Messages::information(plan.summary());
        return;
    }
    rw::ShownMessage question;
    question.type = rw::MsgType::Confirmation;
    question.text = QStringLiteral("Make these invoices for %1?").arg(inv::monthTitle(plan.year, plan.month));
    question.detail = plan.summary();
    question.buttons = {rw::MsgButton::Yes, rw::MsgButton::No};
    question.defaultButton = rw::MsgButton::Yes;
    // Any answer other than Yes, including closing the box, leaves the database untouched.
    if (rw::Messages::ask(question) != rw::MsgButton::Yes)
        return;
    try {
        inv::writeMonth(dataFolder(), plan);
    } catch (const rw::DbError& e) {
        // The engine's text goes in as the message's second argument beneath the fixed message.
        rw::Messages::error(kNotWritten, e.text());
        if (e.damaged())
            rw::Messages::error(rw::damagedFileMessage());
        return;
    }
    // The list is refreshed first so that the next proposed number counts the invoices just
    // written.
    invoicesChanged();
    try {
        m_invoiceNumberEdit->setText(QString::number(invoices()->recordCount() + 1));
    } catch (const rw::DbError& e) {
        showEngineError(e.text(), e.damaged());
    }
}

// ---------------------------------------------------------------- the edit page

void InvoicesSection::onInvoiceEditBackClicked() { rw::showPages(m_pages, m_listPage); }

void InvoicesSection::loadPayment()
{
    QString heading;
    bool paid = false;
    QDate when;
    QString how;
    try {
        // The heading comes from the invoices table's current row, the payment from the details
        // table's current row; either part is left at its default when its table is closed or
        // empty.
        if (invoices()->isActive() && !invoices()->isEmpty()) {
            const QString code = invoices()->value(QStringLiteral("InvoiceUniqueCode")).toString();
            const rw::invoices::InvoiceStanding& s = standing(code);
            heading = QStringLiteral("Invoice %1: %2, %3, %4")
                          .arg(code, s.clientName,
                               rw::invoices::monthTitle(
                                   invoices()->value(QStringLiteral("InvoiceDateYear")).toString().trimmed().toInt(),
                                   invoices()->value(QStringLiteral("InvoiceDateMonth")).toString().trimmed().toInt()),
                               rw::invoices::decimalFromPence(s.totalPence));
        }
        if (details()->isActive() && !details()->isEmpty()) {
            paid = details()->field(QStringLiteral("InvoicePaidYN")).asBoolean();
            when = details()->field(QStringLiteral("InvoicePaidDate")).asDate();
            how = details()->field(QStringLiteral("InvoicePaidMethod")).asString().trimmed();
        }
    } catch (const rw::DbError& e) {
        showEngineError(e.text(), e.damaged());
    }
    m_editInvoiceLabel->setText(heading);
    // The stored payment is shown as it is, not as a fresh tick would make it.
    {
        // Without the blocker, setChecked would fire onPaidClicked, which resets the method to the
        // first item and the date to today, overwriting the stored payment before it is shown.
        const QSignalBlocker quiet(m_paidCheck);
        m_paidCheck->setChecked(paid);
    }
    m_paidPanel->setVisible(paid);
    const int method = m_paidMethodCombo->findText(how, Qt::MatchFixedString);
    // A stored method not found in the list falls back to the first item; an unpaid invoice shows
    // the first item and today's date.
    m_paidMethodCombo->setCurrentIndex(paid ? qMax(0, method) : 0);
    m_paidCalendar->setSelectedDate(paid && when.isValid() ? when : QDate::currentDate());
}

void InvoicesSection::onSavePaymentClicked()
{
    rw::Table* d = details();
    const bool paid = m_paidCheck->isChecked();
    try {
        if (!invoices()->isActive() || invoices()->isEmpty())
            return;
        // An invoice without its detail row (one made elsewhere) gets one here.
        d->edit();
        d->setValue(QStringLiteral("InvoicePaidYN"), paid);
        // When unpaid, the date and method are written as null values, whatever the hidden panel
        // still shows.
        d->setValue(QStringLiteral("InvoicePaidDate"), paid ? QVariant(m_paidCalendar->selectedDate()) : QVariant());
        d->setValue(QStringLiteral("InvoicePaidMethod"), paid ? QVariant(m_paidMethodCombo->currentText()) : QVariant());
        d->post();
    } catch (const rw::DbError& e) {
        if (d->isActive())
            d->cancel();
        rw::Messages::error(kPaymentNotSaved, e.text());
        return;
    }
    // Only the computed columns are refreshed: the cache is dropped and computedChanged lets the
    // Paid column reread its standing.
    m_standings.clear();
    m_invoicesGrid->tableModel()->computedChanged();
    rw::showPages(m_pages, m_listPage);
}

std::optional<rw::invoices::StoredInvoice> InvoicesSection::currentInvoice()
{
    try {
        if (!invoices()->isActive() || invoices()->isEmpty())
            return std::nullopt;
        const QString code = invoices()->value(QStringLiteral("InvoiceUniqueCode")).toString();
        if (auto invoice = rw::invoices::loadInvoice(dataFolder(), code))
            return invoice;
        rw::Messages::error(kInvoiceUnreadable);
    } catch (const rw::DbError& e) {
        rw::Messages::error(kInvoiceUnreadable, e.text());
    }
    return std::nullopt;
}

std::optional<QList<rw::invoices::StoredInvoice>> InvoicesSection::currentMonth()
{
    try {
        if (!invoices()->isActive() || invoices()->isEmpty())
            return std::nullopt;
        // Year and month come from the current row, so the month read is that row's month;
        // loadMonth can return an empty list, which the callers check.
        const int year = invoices()->value(QStringLiteral("InvoiceDateYear")).toString().trimmed().toInt();
        const int month = invoices()->value(QStringLiteral("InvoiceDateMonth")).toString().trimmed().toInt();
        return rw::invoices::loadMonth(dataFolder(), year, month);
    } catch (const rw::DbError& e) {
        rw::Messages::error(kInvoiceUnreadable, e.text());
    }
    return std::nullopt;
}

void InvoicesSection::onPrintInvoiceClicked()
{
    const auto invoice = currentInvoice();
    if (!invoice)
        return;
    try {
        const rw::invoices::AgencyHeading agency = rw::invoices::loadAgency(dataFolder());
        // The single invoice goes to paintInvoices as a one-item list, with the agency heading
        // loaded first; the job is titled by the invoice's code.
        rw::Printers::print(rw::invoices::invoicePageSetup(QStringLiteral("Invoice %1").arg(invoice->code)),
                            [&](rw::PagedOutput& output) { rw::invoices::paintInvoices(output, agency, {*invoice}); });
    } catch (const rw::DbError& e) {
        rw::Messages::error(kNotPrinted, e.text());
    } catch (const rw::PrintError& e) {
        // PrintError carries its text through what(), which is read as UTF-8.
        rw::Messages::error(kNotPrinted, QString::fromUtf8(e.what()));
    }
}

void InvoicesSection::onPrintMonthClicked()
{
    const auto month = currentMonth();
    if (!month || month->isEmpty())
        return;
    try {
        const rw::invoices::AgencyHeading agency = rw::invoices::loadAgency(dataFolder());
        // The title takes its month from the first invoice loaded, all of which were read for one
        // year and month.
        const QString title =
            QStringLiteral("Invoices %1").arg(rw::invoices::monthTitle(month->first().year, month->first().month));
        rw::Printers::print(rw::invoices::invoicePageSetup(title),
                            [&](rw::PagedOutput& output) { rw::invoices::paintInvoices(output, agency, *month); });
    } catch (const rw::DbError& e) {
        rw::Messages::error(kNotPrinted, e.text());
    } catch (const rw::PrintError& e) {
        rw::Messages::error(kNotPrinted, QString::fromUtf8(e.what()));
    }
}

void InvoicesSection::onInvoicePdfClicked()
{
    const auto invoice = currentInvoice();
    if (!invoice)
        return;
    rw::OpenFileRequest request;
    request.title = QStringLiteral("Save the Invoice as PDF");
    // The directory field carries a whole proposed file path: for code 42 it is invoice-42.pdf in
    // the working folder.
    request.directory = QDir(workingFolder()).filePath(QStringLiteral("invoice-%1.pdf").arg(invoice->code));
    request.filter = QStringLiteral("PDF files (*.pdf)");
    request.defaultSuffix = QStringLiteral("pdf");
    const QString path = rw::FileDialogs::getSaveFileName(this, request);
    // An empty path means the dialog was cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    try {
        // A DbError here comes from loading the agency heading; failures are reported with the
        // same message as printing.
        rw::invoices::saveInvoicesPdf(path, rw::invoices::loadAgency(dataFolder()), {*invoice});
    } catch (const rw::DbError& e) {
        rw::Messages::error(kNotPrinted, e.text());
    } catch (const rw::PrintError& e) {
        rw::Messages::error(kNotPrinted, QString::fromUtf8(e.what()));
    }
}

void InvoicesSection::onExportInvoicesClicked()
{
    const auto month = currentMonth();
    if (!month || month->isEmpty())
        return;
    rw::OpenFileRequest request;
    request.title = QStringLiteral("Export the Month's Invoices");
    // The month is padded to two digits, so year 2024, month 3 proposes invoices-2024-03.csv.
    request.directory = QDir(workingFolder()).filePath(QStringLiteral("invoices-%1-%2.csv")
                                                           .arg(month->first().year)
                                                           .arg(month->first().month, 2, 10, QLatin1Char('0')));
    request.filter = QStringLiteral("CSV files (*.csv)");
    request.defaultSuffix = QStringLiteral("csv");
    const QString path = rw::FileDialogs::getSaveFileName(this, request);
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves any existing file as it was; errorString gives the reason from whichever step
    // failed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(rw::invoices::exportCsv(*month)) < 0 || !file.commit())
        rw::Messages::error(kNotExported, file.errorString());
}

void InvoicesSection::onPaidClicked()
{
    // A fresh tick always starts from the first method and today's date; unticking only hides the
    // panel, and onSavePaymentClicked writes nulls for an unpaid invoice.
    if (m_paidCheck->isChecked()) {
        m_paidPanel->show();
        m_paidMethodCombo->setCurrentIndex(0);
        m_paidCalendar->setSelectedDate(QDate::currentDate());
    } else {
        m_paidPanel->hide();
    }
}

} // namespace rw
