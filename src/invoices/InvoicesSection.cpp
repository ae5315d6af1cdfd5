#include "invoices/InvoicesSection.h"

#include "database/DatasetModel.h"
#include "database/DataModule.h"
#include "dataui/DBGrid.h"
#include "dataui/DataControls.h"
#include "dataui/Pages.h"
#include "invoices/InvoiceQueries.h"
#include "platform/MessageService.h"
#include "records/RecordSection.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QValidator>
#include <QVBoxLayout>

namespace rw {

namespace {

const QString kNoAppointments = QStringLiteral("There are no appointments for the selected month/year [RWL:L02993]");
const QString kChooseMonth = QStringLiteral("Choose a month from the list.");

const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kNavy(0x00, 0x00, 0x80);
constexpr int kFirstYear = 1990;

const QStringList& monthNames()
{
    static const QStringList names{QStringLiteral("JANUARY"),   QStringLiteral("FEBRUARY"), QStringLiteral("MARCH"),
                                   QStringLiteral("APRIL"),     QStringLiteral("MAY"),      QStringLiteral("JUNE"),
                                   QStringLiteral("JULY"),      QStringLiteral("AUGUST"),   QStringLiteral("SEPTEMBER"),
                                   QStringLiteral("OCTOBER"),   QStringLiteral("NOVEMBER"), QStringLiteral("DECEMBER")};
    return names;
}

// Visits are booked ahead: the year box reaches next year.
int lastYear() { return QDate::currentDate().year() + 1; }

QLabel* heading(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

QPushButton* button(const QString& caption, const char* name, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(QString(caption).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    b->setAutoDefault(false);
    b->setMinimumWidth(90);
    return b;
}

// A year changed by its arrows (or the arrow keys) only: the number cannot be typed.
class YearBox : public QSpinBox
{
public:
    explicit YearBox(QWidget* parent) : QSpinBox(parent) { lineEdit()->setReadOnly(true); }
};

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
    setObjectName(QStringLiteral("InvoicesSection"));

    m_invoiceQuery = rw::invoices::newInvoiceQuery(this);
    m_invoiceQuerySource = new rw::DataSource(this);
    m_invoiceQuerySource->setObjectName(QStringLiteral("dsQueryInvoice"));
    m_invoiceQuerySource->setDataset(m_invoiceQuery);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl6"));
    m_listPage = buildListPage();
    m_newPage = buildNewPage();
    m_editPage = buildEditPage();
    m_pages->addTab(m_listPage, QStringLiteral("Invoices"));
    m_pages->addTab(m_newPage, QStringLiteral("Adding New Invoice"));
    m_pages->addTab(m_editPage, QStringLiteral("Editing Invoice"));

    m_homeButton = button(QStringLiteral("HOME"), "btnInvoicesBack", QStringLiteral("click to close this section"), this);

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_pages, 1);
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(m_homeButton);
    column->addLayout(foot);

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

// ---------------------------------------------------------------- building

QWidget* InvoicesSection::buildListPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsInvoice"));

    m_invoicesGrid = new rw::DBGrid(page);
    m_invoicesGrid->setObjectName(QStringLiteral("DBGrid1"));
    m_invoicesGrid->setToolTip(QStringLiteral("display the invoices"));
    m_invoicesGrid->setAccessibleName(QStringLiteral("Invoices"));
    m_invoicesGrid->setDataSource(services().data->invoicesSource());

    m_navigator = new rw::DBNavigator(page);
    m_navigator->setObjectName(QStringLiteral("DBNavigator3"));
    m_navigator->setToolTip(QStringLiteral("navigate the database"));
    m_navigator->setAccessibleName(QStringLiteral("Invoice navigator"));
    m_navigator->setDataSource(services().data->invoicesSource());

    m_detailsGrid = new rw::DBGrid(page);
    m_detailsGrid->setObjectName(QStringLiteral("DBGrid2"));
    m_detailsGrid->setToolTip(QStringLiteral("appointment details for\nthe selected invoice"));
    m_detailsGrid->setAccessibleName(QStringLiteral("Appointment details of the selected invoice"));
    m_detailsGrid->setDataSource(services().data->invoiceDetailsSource());

    m_insertInvoiceButton = button(QStringLiteral("INSERT"), "btnInsertInvoice", QStringLiteral("insert a new invoice"), page);
    m_editInvoicesButton = button(QStringLiteral("EDIT"), "btnEditInvoices", QStringLiteral("edit the invoice"), page);

    QLabel* invoicesHeading = heading(QStringLiteral("Invoice Details"), kMaroon, page);
    invoicesHeading->setBuddy(m_invoicesGrid);
    QLabel* detailsHeading = heading(QStringLiteral("Appointments:"), kMaroon, page);
    detailsHeading->setBuddy(m_detailsGrid);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_insertInvoiceButton);
    buttons->addWidget(m_editInvoicesButton);
    buttons->addStretch(1);

    auto* v = new QVBoxLayout(page);
    v->addWidget(invoicesHeading);
    v->addWidget(m_invoicesGrid, 3);
    v->addWidget(m_navigator, 0, Qt::AlignLeft);
    v->addWidget(detailsHeading);
    v->addWidget(m_detailsGrid, 2);
    v->addLayout(buttons);
    return page;
}

QWidget* InvoicesSection::buildNewPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsInvoiceNew"));

    m_monthCombo = new QComboBox(page);
    m_monthCombo->setObjectName(QStringLiteral("cbmonths1"));
    m_monthCombo->setEditable(true);
    m_monthCombo->setInsertPolicy(QComboBox::NoInsert);
    m_monthCombo->addItems(monthNames());
    m_monthCombo->setToolTip(QStringLiteral("select the month"));
    m_monthCombo->setAccessibleName(QStringLiteral("Month"));

    m_yearSpin = new YearBox(page);
    m_yearSpin->setObjectName(QStringLiteral("seYear1"));
    m_yearSpin->setRange(kFirstYear, lastYear());
    m_yearSpin->setToolTip(QStringLiteral("select the year"));
    m_yearSpin->setAccessibleName(QStringLiteral("Year"));

    m_invoiceNumberEdit = new QLineEdit(page);
    m_invoiceNumberEdit->setObjectName(QStringLiteral("InvoiceNum1"));
    m_invoiceNumberEdit->setValidator(new CapitalsValidator(m_invoiceNumberEdit));
    m_invoiceNumberEdit->setToolTip(QStringLiteral("enter the invoice number"));

    m_searchInvoicesButton = button(QStringLiteral("FIND\nAPPOINTMENTS"), "btnSearchInvoices",
                                    QStringLiteral("click to find appointments"), page);
    m_cancelAddingInvoiceButton = button(QStringLiteral("CANCEL"), "btnCancelAddingInvoice",
                                         QStringLiteral("click to cancel adding new appointment"), page);

    m_resultsGrid = new QTableView(page);
    m_resultsGrid->setObjectName(QStringLiteral("dbgInvoiceResults"));
    m_resultsGrid->setAccessibleName(QStringLiteral("Appointments found"));
    m_resultsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_resultsGrid->setAlternatingRowColors(true);
    m_resultsGrid->setTabKeyNavigation(false);
    // Every row the same height: the view then never measures the rows it does not show.
    m_resultsGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_resultsGrid->verticalHeader()->setDefaultSectionSize(m_resultsGrid->fontMetrics().height() + 6);
    m_resultsModel = new rw::DatasetModel(m_invoiceQuery, this);
    m_resultsModel->setFieldNames(resultColumns());
    m_resultsGrid->setModel(m_resultsModel);

    m_saveButton = button(QStringLiteral("SAVE"), "LMDButton4", QString(), page);
    m_invoiceCancelButton = button(QStringLiteral("CANCEL"), "btnInvoiceCancel", QString(), page);
    m_invoiceCancelButton->setAccessibleDescription(QStringLiteral("clear the appointments found"));
    m_cancelAddingInvoiceButton->setAccessibleDescription(QStringLiteral("back to the invoices"));

    QLabel* whenHeading = heading(QStringLiteral("Select the Month and Year:"), kMaroon, page);
    whenHeading->setBuddy(m_monthCombo);
    QLabel* numberHeading = heading(QStringLiteral("Invoice Number:"), kMaroon, page);
    numberHeading->setBuddy(m_invoiceNumberEdit);
    m_invoiceNumberEdit->setAccessibleName(QStringLiteral("Invoice Number"));

    auto* choices = new QGridLayout;
    choices->addWidget(whenHeading, 0, 0, 1, 2);
    choices->addWidget(m_monthCombo, 1, 0);
    choices->addWidget(m_yearSpin, 1, 1);
    choices->addWidget(numberHeading, 2, 0, 1, 2);
    choices->addWidget(m_invoiceNumberEdit, 3, 0, 1, 2);
    choices->setColumnStretch(2, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(choices, 1);
    top->addWidget(m_searchInvoicesButton);
    top->addWidget(m_cancelAddingInvoiceButton);

    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(m_saveButton);
    foot->addWidget(m_invoiceCancelButton);

    auto* v = new QVBoxLayout(page);
    v->addLayout(top);
    v->addWidget(m_resultsGrid, 1);
    v->addLayout(foot);
    return page;
}

QWidget* InvoicesSection::buildEditPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsInvoiceEdit"));

    m_paidCheck = new QCheckBox(page);
    m_paidCheck->setObjectName(QStringLiteral("cbPaid1"));
    m_paidCheck->setAccessibleName(QStringLiteral("Paid ?"));
    auto* paidCaption = new QLabel(QStringLiteral("Paid ?"), page);
    paidCaption->setBuddy(m_paidCheck);

    m_paidPanel = new QFrame(page);
    m_paidPanel->setObjectName(QStringLiteral("panelPaid1"));
    m_paidPanel->setFrameShape(QFrame::StyledPanel);
    m_paidMethodCombo = new QComboBox(m_paidPanel);
    m_paidMethodCombo->setObjectName(QStringLiteral("cbPaidMethod1"));
    m_paidMethodCombo->addItems({QStringLiteral("CASH"), QStringLiteral("CHEQUE"), QStringLiteral("DIRECT DEBIT"),
                                 QStringLiteral("STANDING ORDER"), QStringLiteral("OTHER METHOD")});
    m_paidMethodCombo->setAccessibleName(QStringLiteral("How ?"));
    m_paidCalendar = new QCalendarWidget(m_paidPanel);
    m_paidCalendar->setObjectName(QStringLiteral("mcPaid1"));
    m_paidCalendar->setAccessibleName(QStringLiteral("When ?"));
    auto* how = new QLabel(QStringLiteral("How ?"), m_paidPanel);
    how->setBuddy(m_paidMethodCombo);
    auto* when = new QLabel(QStringLiteral("When ?"), m_paidPanel);
    when->setBuddy(m_paidCalendar);
    auto* panel = new QFormLayout(m_paidPanel);
    panel->addRow(heading(QStringLiteral("PAYMENT DETAILS"), kNavy, m_paidPanel));
    panel->addRow(how, m_paidMethodCombo);
    panel->addRow(when, m_paidCalendar);
    m_paidPanel->hide();

    // The way back to the list; HOME is the only other way off this page.
    m_invoiceEditBackButton =
        button(QStringLiteral("BACK"), "btnInvoiceEditBack", QStringLiteral("go back to the invoices"), page);

    auto* paidRow = new QHBoxLayout;
    paidRow->addWidget(paidCaption);
    paidRow->addWidget(m_paidCheck);
    paidRow->addStretch(1);
    auto* backRow = new QHBoxLayout;
    backRow->addWidget(m_invoiceEditBackButton);
    backRow->addStretch(1);

    auto* v = new QVBoxLayout(page);
    v->addLayout(paidRow);
    v->addWidget(m_paidPanel, 0, Qt::AlignLeft);
    v->addStretch(1);
    v->addLayout(backRow);
    return page;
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
