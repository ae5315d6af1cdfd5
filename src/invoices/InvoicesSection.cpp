#include "invoices/InvoicesSection.h"

#include "database/DatasetModel.h"
#include "database/DataModule.h"
#include "dataui/DBGrid.h"
#include "dataui/DataControls.h"
#include "dataui/Pages.h"
#include "invoices/InvoiceQueries.h"
#include "platform/MessageService.h"
#include "records/RecordSection.h"
#include "ui_InvoicesSection.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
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

constexpr int kFirstYear = 1990;

// Visits are booked ahead: the year box reaches next year.
int lastYear() { return QDate::currentDate().year() + 1; }

// Whatever is typed or pasted stands in capitals.
class CapitalsValidator : public QValidator
{
public:
    using QValidator::QValidator;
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
    m_invoiceQuery = rw::invoices::newInvoiceQuery(this);
    m_invoiceQuerySource = new rw::DataSource(this);
    m_invoiceQuerySource->setObjectName(QStringLiteral("dsQueryInvoice"));
    m_invoiceQuerySource->setDataset(m_invoiceQuery);

    Ui::InvoicesSection ui;
    ui.setupUi(this);
    takeControls(ui);
    setUpControls();

    connect(m_homeButton, &QPushButton::clicked, this, &InvoicesSection::onHomeClicked);
    connect(m_insertInvoiceButton, &QPushButton::clicked, this, &InvoicesSection::onInsertInvoiceClicked);
    connect(m_editInvoicesButton, &QPushButton::clicked, this, &InvoicesSection::onEditInvoicesClicked);
    connect(m_searchInvoicesButton, &QPushButton::clicked, this, &InvoicesSection::onSearchInvoicesClicked);
    connect(m_cancelAddingInvoiceButton, &QPushButton::clicked, this, &InvoicesSection::onCancelAddingInvoiceClicked);
    connect(m_invoiceCancelButton, &QPushButton::clicked, this, &InvoicesSection::onInvoiceCancelClicked);
    connect(m_invoiceEditBackButton, &QPushButton::clicked, this, &InvoicesSection::onInvoiceEditBackClicked);
    connect(m_paidCheck, &QCheckBox::toggled, this, &InvoicesSection::onPaidClicked);

    rw::showPages(m_pages, m_listPage);
}

rw::Table* InvoicesSection::invoices() const { return services().data->invoicesTable(); }
rw::Table* InvoicesSection::details() const { return services().data->invoiceDetailsTable(); }

rw::SectionPlace InvoicesSection::place() const
{
    return {QStringLiteral("tsInvoices"), tr("Invoices"), 6, QStringLiteral("LMDShapeButton1"), tr("Invoices"),
            tr("click for invoices"), rw::SectionPlace::Colour::Red, 1, 2};
}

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
}

// The grids' data, the year's range and the invoice number's capitals.
void InvoicesSection::setUpControls()
{
    m_invoicesGrid->setDataSource(services().data->invoicesSource());
    m_navigator->setDataSource(services().data->invoicesSource());
    m_detailsGrid->setDataSource(services().data->invoiceDetailsSource());
    m_yearSpin->setRange(kFirstYear, lastYear());
    m_invoiceNumberEdit->setValidator(new CapitalsValidator(m_invoiceNumberEdit));

    // Every row the same height: the view then never measures the rows it does not show.
    m_resultsGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_resultsGrid->verticalHeader()->setDefaultSectionSize(m_resultsGrid->fontMetrics().height() + 6);
    m_resultsModel = new rw::DatasetModel(m_invoiceQuery, this);
    m_resultsModel->setFieldNames(resultColumns());
    m_resultsGrid->setModel(m_resultsModel);
}

// ---------------------------------------------------------------- entering and leaving

void InvoicesSection::showEngineError(const QString& text, bool damaged)
{
    rw::Messages::error(text);
    if (damaged)
        rw::Messages::error(rw::damagedFileMessage());
}

bool InvoicesSection::enter()
{
    try {
        invoices()->open();
        details()->open();
    } catch (const rw::DbError& e) {
        details()->close();
        invoices()->close();
        showEngineError(e.text(), e.damaged());
        return false;
    }
    if (invoices()->isEmpty())
        m_editInvoicesButton->setEnabled(false);
    return true;
}

void InvoicesSection::onHomeClicked()
{
    // The search's result and the payment fields stay as they are.
    invoices()->close();
    details()->close();
    emit homeRequested();
}

// ---------------------------------------------------------------- the list page

void InvoicesSection::onInsertInvoiceClicked()
{
    m_homeButton->setEnabled(false);
    rw::showPages(m_pages, m_newPage);
    const QDate today = QDate::currentDate();
    m_monthCombo->setCurrentIndex(today.month() - 1);
    m_yearSpin->setMaximum(lastYear());
    m_yearSpin->setValue(today.year());
    try {
        m_invoiceNumberEdit->setText(QString::number(invoices()->recordCount() + 1));
    } catch (const rw::DbError& e) {
        m_invoiceNumberEdit->clear();
        showEngineError(e.text(), e.damaged());
    }
}

void InvoicesSection::onEditInvoicesClicked() { rw::showPages(m_pages, m_editPage); }

// ---------------------------------------------------------------- the new-invoice page

int InvoicesSection::chosenMonth() const
{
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
    try {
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
        rw::Messages::error(kNoAppointments);
        m_invoiceQuery->close();
    }
}

void InvoicesSection::onCancelAddingInvoiceClicked()
{
    rw::showPages(m_pages, m_listPage);
    m_homeButton->setEnabled(true);
}

void InvoicesSection::onInvoiceCancelClicked() { m_invoiceQuery->close(); }

// ---------------------------------------------------------------- the edit page

void InvoicesSection::onInvoiceEditBackClicked() { rw::showPages(m_pages, m_listPage); }

void InvoicesSection::onPaidClicked()
{
    if (m_paidCheck->isChecked()) {
        m_paidPanel->show();
        m_paidMethodCombo->setCurrentIndex(0);
        m_paidCalendar->setSelectedDate(QDate::currentDate());
    } else {
        m_paidPanel->hide();
    }
}

} // namespace rw
