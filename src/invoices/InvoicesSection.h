#pragma once
// The Invoices section: the stored invoices with the detail rows of the invoice in
// view, a new-invoice page that proposes the next number and finds a month's client
// visits, and an edit page with the payment details. Nothing here writes the invoice
// tables: SAVE and the payment fields store nothing yet.
//
// Object names (besides the handlers' buttons btnInvoicesBack, btnInsertInvoice,
// btnEditInvoices, btnSearchInvoices, btnCancelAddingInvoice, btnInvoiceCancel,
// btnInvoiceEditBack and the check box cbPaid1):
//   page control   PageControl6 with tsInvoice, tsInvoiceNew, tsInvoiceEdit
//   list page      DBGrid1 (invoices), DBNavigator3, DBGrid2 (the invoice's details)
//   new invoice    cbmonths1, seYear1, InvoiceNum1, dbgInvoiceResults, LMDButton4 (SAVE)
//   edit page      panelPaid1 with cbPaidMethod1 and mcPaid1
//   the search     QueryInvoice, its data source dsQueryInvoice
#include "dataui/Section.h"

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace rw {
class DBGrid;
class DBNavigator;
class DataSource;
class DatasetModel;
class Query;
class Table;
namespace Ui {
class InvoicesSection;
}

class DataModule;

// What the Invoices section is handed when it is made.
struct InvoicesServices
{
    DataModule* data = nullptr; // the invoice tables and their sources
};

class InvoicesSection : public rw::Section
{
    Q_OBJECT
public:
    explicit InvoicesSection(const InvoicesServices& services, QWidget* parent = nullptr);

    rw::SectionPlace place() const override;
    const InvoicesServices& services() const { return m_services; }

    // LMDShapeButton1Click's share: opens the invoice tables (refused, with the
    // engine's text, when they cannot be opened); EDIT goes for good on an empty table.
    bool enter() override;

    rw::Query* invoiceQuery() const { return m_invoiceQuery; }
    rw::DataSource* invoiceQuerySource() const { return m_invoiceQuerySource; }
    // The month chosen in cbmonths1 (1 to 12), or 0 when its text names none.
    int chosenMonth() const;

    // Handlers.
    void onHomeClicked(); // btnInvoicesBackClick
    void onInsertInvoiceClicked(); // btnInsertInvoiceClick
    void onSearchInvoicesClicked(); // btnSearchInvoicesClick
    void onCancelAddingInvoiceClicked(); // btnCancelAddingInvoiceClick
    void onInvoiceCancelClicked(); // btnInvoiceCancelClick
    void onEditInvoicesClicked(); // btnEditInvoicesClick
    void onInvoiceEditBackClicked(); // btnInvoiceEditBackClick
    void onPaidClicked(); // cbPaid1Click

    // The columns of the results grid, in order.
    static QStringList resultColumns();

private:
    InvoicesServices m_services;
    rw::Table* invoices() const;
    rw::Table* details() const;
    void takeControls(const Ui::InvoicesSection& ui);
    void setUpControls();
    void showEngineError(const QString& text, bool damaged);

    QTabWidget* m_pages = nullptr;
    QWidget* m_listPage = nullptr;
    QWidget* m_newPage = nullptr;
    QWidget* m_editPage = nullptr;
    QPushButton* m_homeButton = nullptr;

    rw::DBGrid* m_invoicesGrid = nullptr;
    rw::DBNavigator* m_navigator = nullptr;
    rw::DBGrid* m_detailsGrid = nullptr;
    QPushButton* m_insertInvoiceButton = nullptr;
    QPushButton* m_editInvoicesButton = nullptr;

    QComboBox* m_monthCombo = nullptr;
    QSpinBox* m_yearSpin = nullptr;
    QLineEdit* m_invoiceNumberEdit = nullptr;
    QPushButton* m_searchInvoicesButton = nullptr;
    QPushButton* m_cancelAddingInvoiceButton = nullptr;
    QTableView* m_resultsGrid = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_invoiceCancelButton = nullptr;

    QCheckBox* m_paidCheck = nullptr;
    QFrame* m_paidPanel = nullptr;
    QComboBox* m_paidMethodCombo = nullptr;
    QCalendarWidget* m_paidCalendar = nullptr;
    QPushButton* m_invoiceEditBackButton = nullptr;

    rw::Query* m_invoiceQuery = nullptr;
    rw::DataSource* m_invoiceQuerySource = nullptr;
    rw::DatasetModel* m_resultsModel = nullptr;
};

} // namespace rw
