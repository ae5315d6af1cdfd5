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
} // namespace rw

class TInvoicesSection : public rw::Section
{
    Q_OBJECT
public:
    explicit TInvoicesSection(const rw::Services& services, QWidget* parent = nullptr);

    // LMDShapeButton1Click's share: opens the invoice tables (refused, with the
    // engine's text, when they cannot be opened); EDIT goes for good on an empty table.
    bool enter() override;

    rw::Query* QueryInvoice() const { return m_QueryInvoice; }
    rw::DataSource* dsQueryInvoice() const { return m_dsQueryInvoice; }
    // The month chosen in cbmonths1 (1 to 12), or 0 when its text names none.
    int chosenMonth() const;

    // Handlers.
    void btnInvoicesBackClick();
    void btnInsertInvoiceClick();
    void btnSearchInvoicesClick();
    void btnCancelAddingInvoiceClick();
    void btnInvoiceCancelClick();
    void btnEditInvoicesClick();
    void btnInvoiceEditBackClick();
    void cbPaid1Click();

    // The columns of the results grid, in order.
    static QStringList resultColumns();

private:
    rw::Table* invoices() const;
    rw::Table* details() const;
    QWidget* buildListPage();
    QWidget* buildNewPage();
    QWidget* buildEditPage();
    void showEngineError(const QString& text, bool damaged);

    QTabWidget* m_PageControl6 = nullptr;
    QWidget* m_tsInvoice = nullptr;
    QWidget* m_tsInvoiceNew = nullptr;
    QWidget* m_tsInvoiceEdit = nullptr;
    QPushButton* m_btnInvoicesBack = nullptr;

    rw::DBGrid* m_DBGrid1 = nullptr;
    rw::DBNavigator* m_DBNavigator3 = nullptr;
    rw::DBGrid* m_DBGrid2 = nullptr;
    QPushButton* m_btnInsertInvoice = nullptr;
    QPushButton* m_btnEditInvoices = nullptr;

    QComboBox* m_cbmonths1 = nullptr;
    QSpinBox* m_seYear1 = nullptr;
    QLineEdit* m_InvoiceNum1 = nullptr;
    QPushButton* m_btnSearchInvoices = nullptr;
    QPushButton* m_btnCancelAddingInvoice = nullptr;
    QTableView* m_dbgInvoiceResults = nullptr;
    QPushButton* m_LMDButton4 = nullptr;
    QPushButton* m_btnInvoiceCancel = nullptr;

    QCheckBox* m_cbPaid1 = nullptr;
    QFrame* m_panelPaid1 = nullptr;
    QComboBox* m_cbPaidMethod1 = nullptr;
    QCalendarWidget* m_mcPaid1 = nullptr;
    QPushButton* m_btnInvoiceEditBack = nullptr;

    rw::Query* m_QueryInvoice = nullptr;
    rw::DataSource* m_dsQueryInvoice = nullptr;
    rw::DatasetModel* m_resultsModel = nullptr;
};
