#include "invoices/InvoicesSection.h"

#include "database/DatasetModel.h"
#include "database/RTData.h"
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

TInvoicesSection::TInvoicesSection(const rw::Services& services, QWidget* parent) : rw::Section(services, parent)
{
    setObjectName(QStringLiteral("InvoicesSection"));

    m_QueryInvoice = rw::invoices::newInvoiceQuery(this);
    m_dsQueryInvoice = new rw::DataSource(this);
    m_dsQueryInvoice->setObjectName(QStringLiteral("dsQueryInvoice"));
    m_dsQueryInvoice->setDataset(m_QueryInvoice);

    m_PageControl6 = new QTabWidget(this);
    m_PageControl6->setObjectName(QStringLiteral("PageControl6"));
    m_tsInvoice = buildListPage();
    m_tsInvoiceNew = buildNewPage();
    m_tsInvoiceEdit = buildEditPage();
    m_PageControl6->addTab(m_tsInvoice, QStringLiteral("Invoices"));
    m_PageControl6->addTab(m_tsInvoiceNew, QStringLiteral("Adding New Invoice"));
    m_PageControl6->addTab(m_tsInvoiceEdit, QStringLiteral("Editing Invoice"));

    m_btnInvoicesBack = button(QStringLiteral("HOME"), "btnInvoicesBack", QStringLiteral("click to close this section"), this);

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_PageControl6, 1);
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(m_btnInvoicesBack);
    column->addLayout(foot);

    connect(m_btnInvoicesBack, &QPushButton::clicked, this, &TInvoicesSection::btnInvoicesBackClick);
    connect(m_btnInsertInvoice, &QPushButton::clicked, this, &TInvoicesSection::btnInsertInvoiceClick);
    connect(m_btnEditInvoices, &QPushButton::clicked, this, &TInvoicesSection::btnEditInvoicesClick);
    connect(m_btnSearchInvoices, &QPushButton::clicked, this, &TInvoicesSection::btnSearchInvoicesClick);
    connect(m_btnCancelAddingInvoice, &QPushButton::clicked, this, &TInvoicesSection::btnCancelAddingInvoiceClick);
    connect(m_btnInvoiceCancel, &QPushButton::clicked, this, &TInvoicesSection::btnInvoiceCancelClick);
    connect(m_btnInvoiceEditBack, &QPushButton::clicked, this, &TInvoicesSection::btnInvoiceEditBackClick);
    connect(m_cbPaid1, &QCheckBox::toggled, this, &TInvoicesSection::cbPaid1Click);

    rw::showPages(m_PageControl6, m_tsInvoice);
}

rw::Table* TInvoicesSection::invoices() const { return services().data->TableInvoices(); }
rw::Table* TInvoicesSection::details() const { return services().data->TableInvoiceDetails(); }

QStringList TInvoicesSection::resultColumns()
{
    return {QStringLiteral("ClientID"),  QStringLiteral("ClientName"), QStringLiteral("ApptID"),
            QStringLiteral("StartDate"), QStringLiteral("StartTime"),  QStringLiteral("EndDate"),
            QStringLiteral("EndTime"),   QStringLiteral("Address1"),   QStringLiteral("Address2"),
            QStringLiteral("Address3"),  QStringLiteral("County"),     QStringLiteral("Postcode"),
            QStringLiteral("EmployeeID"), QStringLiteral("SchedName")};
}

// ---------------------------------------------------------------- building

QWidget* TInvoicesSection::buildListPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsInvoice"));

    m_DBGrid1 = new rw::DBGrid(page);
    m_DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    m_DBGrid1->setToolTip(QStringLiteral("display the invoices"));
    m_DBGrid1->setAccessibleName(QStringLiteral("Invoices"));
    m_DBGrid1->setDataSource(services().data->dsInvoices());

    m_DBNavigator3 = new rw::DBNavigator(page);
    m_DBNavigator3->setObjectName(QStringLiteral("DBNavigator3"));
    m_DBNavigator3->setToolTip(QStringLiteral("navigate the database"));
    m_DBNavigator3->setAccessibleName(QStringLiteral("Invoice navigator"));
    m_DBNavigator3->setDataSource(services().data->dsInvoices());

    m_DBGrid2 = new rw::DBGrid(page);
    m_DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    m_DBGrid2->setToolTip(QStringLiteral("appointment details for\nthe selected invoice"));
    m_DBGrid2->setAccessibleName(QStringLiteral("Appointment details of the selected invoice"));
    m_DBGrid2->setDataSource(services().data->dsInvoiceDetails());

    m_btnInsertInvoice = button(QStringLiteral("INSERT"), "btnInsertInvoice", QStringLiteral("insert a new invoice"), page);
    m_btnEditInvoices = button(QStringLiteral("EDIT"), "btnEditInvoices", QStringLiteral("edit the invoice"), page);

    QLabel* invoicesHeading = heading(QStringLiteral("Invoice Details"), kMaroon, page);
    invoicesHeading->setBuddy(m_DBGrid1);
    QLabel* detailsHeading = heading(QStringLiteral("Appointments:"), kMaroon, page);
    detailsHeading->setBuddy(m_DBGrid2);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnInsertInvoice);
    buttons->addWidget(m_btnEditInvoices);
    buttons->addStretch(1);

    auto* v = new QVBoxLayout(page);
    v->addWidget(invoicesHeading);
    v->addWidget(m_DBGrid1, 3);
    v->addWidget(m_DBNavigator3, 0, Qt::AlignLeft);
    v->addWidget(detailsHeading);
    v->addWidget(m_DBGrid2, 2);
    v->addLayout(buttons);
    return page;
}

QWidget* TInvoicesSection::buildNewPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsInvoiceNew"));

    m_cbmonths1 = new QComboBox(page);
    m_cbmonths1->setObjectName(QStringLiteral("cbmonths1"));
    m_cbmonths1->setEditable(true);
    m_cbmonths1->setInsertPolicy(QComboBox::NoInsert);
    m_cbmonths1->addItems(monthNames());
    m_cbmonths1->setToolTip(QStringLiteral("select the month"));
    m_cbmonths1->setAccessibleName(QStringLiteral("Month"));

    m_seYear1 = new YearBox(page);
    m_seYear1->setObjectName(QStringLiteral("seYear1"));
    m_seYear1->setRange(kFirstYear, lastYear());
    m_seYear1->setToolTip(QStringLiteral("select the year"));
    m_seYear1->setAccessibleName(QStringLiteral("Year"));

    m_InvoiceNum1 = new QLineEdit(page);
    m_InvoiceNum1->setObjectName(QStringLiteral("InvoiceNum1"));
    m_InvoiceNum1->setValidator(new CapitalsValidator(m_InvoiceNum1));
    m_InvoiceNum1->setToolTip(QStringLiteral("enter the invoice number"));

    m_btnSearchInvoices = button(QStringLiteral("FIND\nAPPOINTMENTS"), "btnSearchInvoices",
                                 QStringLiteral("click to find appointments"), page);
    m_btnCancelAddingInvoice = button(QStringLiteral("CANCEL"), "btnCancelAddingInvoice",
                                      QStringLiteral("click to cancel adding new appointment"), page);

    m_dbgInvoiceResults = new QTableView(page);
    m_dbgInvoiceResults->setObjectName(QStringLiteral("dbgInvoiceResults"));
    m_dbgInvoiceResults->setAccessibleName(QStringLiteral("Appointments found"));
    m_dbgInvoiceResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dbgInvoiceResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_dbgInvoiceResults->setAlternatingRowColors(true);
    m_dbgInvoiceResults->setTabKeyNavigation(false);
    // Every row the same height: the view then never measures the rows it does not show.
    m_dbgInvoiceResults->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_dbgInvoiceResults->verticalHeader()->setDefaultSectionSize(m_dbgInvoiceResults->fontMetrics().height() + 6);
    m_resultsModel = new rw::DatasetModel(m_QueryInvoice, this);
    m_resultsModel->setFieldNames(resultColumns());
    m_dbgInvoiceResults->setModel(m_resultsModel);

    m_LMDButton4 = button(QStringLiteral("SAVE"), "LMDButton4", QString(), page);
    m_btnInvoiceCancel = button(QStringLiteral("CANCEL"), "btnInvoiceCancel", QString(), page);
    m_btnInvoiceCancel->setAccessibleDescription(QStringLiteral("clear the appointments found"));
    m_btnCancelAddingInvoice->setAccessibleDescription(QStringLiteral("back to the invoices"));

    QLabel* whenHeading = heading(QStringLiteral("Select the Month and Year:"), kMaroon, page);
    whenHeading->setBuddy(m_cbmonths1);
    QLabel* numberHeading = heading(QStringLiteral("Invoice Number:"), kMaroon, page);
    numberHeading->setBuddy(m_InvoiceNum1);
    m_InvoiceNum1->setAccessibleName(QStringLiteral("Invoice Number"));

    auto* choices = new QGridLayout;
    choices->addWidget(whenHeading, 0, 0, 1, 2);
    choices->addWidget(m_cbmonths1, 1, 0);
    choices->addWidget(m_seYear1, 1, 1);
    choices->addWidget(numberHeading, 2, 0, 1, 2);
    choices->addWidget(m_InvoiceNum1, 3, 0, 1, 2);
    choices->setColumnStretch(2, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(choices, 1);
    top->addWidget(m_btnSearchInvoices);
    top->addWidget(m_btnCancelAddingInvoice);

    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(m_LMDButton4);
    foot->addWidget(m_btnInvoiceCancel);

    auto* v = new QVBoxLayout(page);
    v->addLayout(top);
    v->addWidget(m_dbgInvoiceResults, 1);
    v->addLayout(foot);
    return page;
}

QWidget* TInvoicesSection::buildEditPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsInvoiceEdit"));

    m_cbPaid1 = new QCheckBox(page);
    m_cbPaid1->setObjectName(QStringLiteral("cbPaid1"));
    m_cbPaid1->setAccessibleName(QStringLiteral("Paid ?"));
    auto* paidCaption = new QLabel(QStringLiteral("Paid ?"), page);
    paidCaption->setBuddy(m_cbPaid1);

    m_panelPaid1 = new QFrame(page);
    m_panelPaid1->setObjectName(QStringLiteral("panelPaid1"));
    m_panelPaid1->setFrameShape(QFrame::StyledPanel);
    m_cbPaidMethod1 = new QComboBox(m_panelPaid1);
    m_cbPaidMethod1->setObjectName(QStringLiteral("cbPaidMethod1"));
    m_cbPaidMethod1->addItems({QStringLiteral("CASH"), QStringLiteral("CHEQUE"), QStringLiteral("DIRECT DEBIT"),
                               QStringLiteral("STANDING ORDER"), QStringLiteral("OTHER METHOD")});
    m_cbPaidMethod1->setAccessibleName(QStringLiteral("How ?"));
    m_mcPaid1 = new QCalendarWidget(m_panelPaid1);
    m_mcPaid1->setObjectName(QStringLiteral("mcPaid1"));
    m_mcPaid1->setAccessibleName(QStringLiteral("When ?"));
    auto* how = new QLabel(QStringLiteral("How ?"), m_panelPaid1);
    how->setBuddy(m_cbPaidMethod1);
    auto* when = new QLabel(QStringLiteral("When ?"), m_panelPaid1);
    when->setBuddy(m_mcPaid1);
    auto* panel = new QFormLayout(m_panelPaid1);
    panel->addRow(heading(QStringLiteral("PAYMENT DETAILS"), kNavy, m_panelPaid1));
    panel->addRow(how, m_cbPaidMethod1);
    panel->addRow(when, m_mcPaid1);
    m_panelPaid1->hide();

    // The way back to the list; HOME is the only other way off this page.
    m_btnInvoiceEditBack =
        button(QStringLiteral("BACK"), "btnInvoiceEditBack", QStringLiteral("go back to the invoices"), page);

    auto* paidRow = new QHBoxLayout;
    paidRow->addWidget(paidCaption);
    paidRow->addWidget(m_cbPaid1);
    paidRow->addStretch(1);
    auto* backRow = new QHBoxLayout;
    backRow->addWidget(m_btnInvoiceEditBack);
    backRow->addStretch(1);

    auto* v = new QVBoxLayout(page);
    v->addLayout(paidRow);
    v->addWidget(m_panelPaid1, 0, Qt::AlignLeft);
    v->addStretch(1);
    v->addLayout(backRow);
    return page;
}

// ---------------------------------------------------------------- entering and leaving

void TInvoicesSection::showEngineError(const QString& text, bool damaged)
{
    rw::Messages::error(text);
    if (damaged)
        rw::Messages::error(rw::damagedFileMessage());
}

bool TInvoicesSection::enter()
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
        m_btnEditInvoices->setEnabled(false);
    return true;
}

void TInvoicesSection::btnInvoicesBackClick()
{
    // The search's result and the payment fields stay as they are.
    invoices()->close();
    details()->close();
    emit homeRequested();
}

// ---------------------------------------------------------------- the list page

void TInvoicesSection::btnInsertInvoiceClick()
{
    m_btnInvoicesBack->setEnabled(false);
    rw::showPages(m_PageControl6, m_tsInvoiceNew);
    const QDate today = QDate::currentDate();
    m_cbmonths1->setCurrentIndex(today.month() - 1);
    m_seYear1->setMaximum(lastYear());
    m_seYear1->setValue(today.year());
    try {
        m_InvoiceNum1->setText(QString::number(invoices()->recordCount() + 1));
    } catch (const rw::DbError& e) {
        m_InvoiceNum1->clear();
        showEngineError(e.text(), e.damaged());
    }
}

void TInvoicesSection::btnEditInvoicesClick() { rw::showPages(m_PageControl6, m_tsInvoiceEdit); }

// ---------------------------------------------------------------- the new-invoice page

int TInvoicesSection::chosenMonth() const
{
    const int at = m_cbmonths1->findText(m_cbmonths1->currentText().trimmed(), Qt::MatchFixedString);
    return at < 0 ? 0 : at + 1;
}

void TInvoicesSection::btnSearchInvoicesClick()
{
    const int month = chosenMonth();
    if (month == 0) {
        rw::Messages::warning(kChooseMonth);
        return;
    }
    // The month runs from its first day at midnight up to, not including, the next
    // month's first day: a visit belongs to the month it starts in.
    const QDate first(m_seYear1->value(), month, 1);
    try {
        m_QueryInvoice->close();
        m_QueryInvoice->setDatabaseName(invoices()->databaseName());
        m_QueryInvoice->setParam(QStringLiteral("D1"), first.startOfDay());
        m_QueryInvoice->setParam(QStringLiteral("D2"), first.addMonths(1).startOfDay());
        m_QueryInvoice->open();
    } catch (const rw::DbError& e) {
        m_QueryInvoice->close();
        showEngineError(e.text(), e.damaged());
        return;
    }
    if (m_QueryInvoice->isEmpty()) {
        rw::Messages::error(kNoAppointments);
        m_QueryInvoice->close();
    }
}

void TInvoicesSection::btnCancelAddingInvoiceClick()
{
    rw::showPages(m_PageControl6, m_tsInvoice);
    m_btnInvoicesBack->setEnabled(true);
}

void TInvoicesSection::btnInvoiceCancelClick() { m_QueryInvoice->close(); }

// ---------------------------------------------------------------- the edit page

void TInvoicesSection::btnInvoiceEditBackClick() { rw::showPages(m_PageControl6, m_tsInvoice); }

void TInvoicesSection::cbPaid1Click()
{
    if (m_cbPaid1->isChecked()) {
        m_panelPaid1->show();
        m_cbPaidMethod1->setCurrentIndex(0);
        m_mcPaid1->setSelectedDate(QDate::currentDate());
    } else {
        m_panelPaid1->hide();
    }
}
