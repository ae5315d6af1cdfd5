#pragma once
// The Invoices section: the stored invoices (with each one's client, amount and
// whether it is paid) and the detail rows of the invoice in view; a new-invoice page
// that proposes the next number, finds a month's client visits and makes the month's
// invoices from them; an edit page with the payment details of the invoice in view.
// An invoice prints, saves as PDF, and a month's invoices print as one job and export
// for the accountant.
//
// Object names (besides the handlers' buttons btnInvoicesBack, btnInsertInvoice,
// btnEditInvoices, btnSearchInvoices, btnCancelAddingInvoice, btnInvoiceCancel,
// btnInvoiceEditBack, btnSavePayment, btnPrintInvoice, btnPrintMonthInvoices,
// btnInvoicePdf, btnExportInvoices and the check box cbPaid1):
//   page control   PageControl6 with tsInvoice, tsInvoiceNew, tsInvoiceEdit
//   list page      DBGrid1 (invoices), DBNavigator3, DBGrid2 (the invoice's details)
//   new invoice    cbmonths1, seYear1, InvoiceNum1, dbgInvoiceResults, LMDButton4 (SAVE)
//   edit page      lblEditInvoice, panelPaid1 with cbPaidMethod1 and mcPaid1
//   the search     QueryInvoice, its data source dsQueryInvoice
#include "dataui/Section.h"
#include "invoices/Invoicing.h"

#include <QHash>
#include <optional>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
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
    QString workingFolder;      // the PDF and export dialogs propose their files in it
};

class InvoicesSection : public rw::Section
{
    Q_OBJECT
public:
    explicit InvoicesSection(const InvoicesServices& services, QWidget* parent = nullptr);

    rw::SectionPlace place() const override;
    const InvoicesServices& services() const { return m_services; }

    // LMDShapeButton1Click's share: opens the invoice tables (refused, with the
    // engine's text, when they cannot be opened); EDIT and the print and export
    // buttons are offered when there is an invoice.
    bool enter() override;

    rw::Query* invoiceQuery() const { return m_invoiceQuery; }
    rw::DataSource* invoiceQuerySource() const { return m_invoiceQuerySource; }
    // The month chosen in cbmonths1 (1 to 12), or 0 when its text names none.
    int chosenMonth() const;

    // Left for a restore as its HOME button leaves it.
    void leave() override { onHomeClicked(); }

    // Handlers.
    void onHomeClicked(); // btnInvoicesBackClick
    void onInsertInvoiceClicked(); // btnInsertInvoiceClick
    void onSearchInvoicesClicked(); // btnSearchInvoicesClick
    void onCancelAddingInvoiceClicked(); // btnCancelAddingInvoiceClick
    void onInvoiceCancelClicked(); // btnInvoiceCancelClick
    void onEditInvoicesClicked(); // btnEditInvoicesClick
    void onInvoiceEditBackClicked(); // btnInvoiceEditBackClick
    void onPaidClicked(); // cbPaid1Click
    void onSaveInvoicesClicked(); // SAVE (LMDButton4): makes the searched month's invoices
    void onSavePaymentClicked(); // btnSavePayment
    void onPrintInvoiceClicked(); // btnPrintInvoice
    void onPrintMonthClicked(); // btnPrintMonthInvoices
    void onInvoicePdfClicked(); // btnInvoicePdf
    void onExportInvoicesClicked(); // btnExportInvoices

    // The columns of the results grid, in order.
    static QStringList resultColumns();

private:
    InvoicesServices m_services;
    rw::Table* invoices() const;
    rw::Table* details() const;
    void takeControls(const Ui::InvoicesSection& ui);
    void setUpControls();
    void showEngineError(const QString& text, bool damaged);
    QString dataFolder() const;
    QString workingFolder() const;
    // The invoice in view, read whole; nullopt (after saying why) when it cannot be.
    std::optional<rw::invoices::StoredInvoice> currentInvoice();
    // The month of the invoice in view, read whole.
    std::optional<QList<rw::invoices::StoredInvoice>> currentMonth();
    // What the list shows of an invoice beside its fields, read once per showing.
    const rw::invoices::InvoiceStanding& standing(const QString& code);
    // After invoices were written or paid: the list reads them again.
    void invoicesChanged();
    void offerInvoiceButtons();
    void loadPayment();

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
    QPushButton* m_savePaymentButton = nullptr;
    QLabel* m_editInvoiceLabel = nullptr;
    QPushButton* m_printInvoiceButton = nullptr;
    QPushButton* m_printMonthButton = nullptr;
    QPushButton* m_pdfButton = nullptr;
    QPushButton* m_exportButton = nullptr;

    // The month of the last search, which SAVE invoices (0: none since the results
    // were cleared).
    int m_searchedYear = 0;
    int m_searchedMonth = 0;
    QHash<QString, rw::invoices::InvoiceStanding> m_standings;

    rw::Query* m_invoiceQuery = nullptr;
    rw::DataSource* m_invoiceQuerySource = nullptr;
    rw::DatasetModel* m_resultsModel = nullptr;
};

} // namespace rw
