#pragma once
// The Customer section: the agency's clients, one record each in the customer table,
// with one needs assessment row per client in the needs table (a detail of the
// customer table). Browsing, name search, insert, edit, delete, the comments page and
// the needs assessment page.
//
// Object names (besides the handlers' buttons btnCustSearch, btnCustInsert,
// btnCustDelete, btnCustEdit, BitBtn7, btnCustSave, btnCustCancel, viewcustcomment,
// btnCustCommentBack, btnViewNeeds, btnNeedsEdit, btnSaveNeeds, btnCancelNeeds,
// btnNeedsBack):
//   header labels      lblCustHeadFirstname, lblCustHeadSurname
//   navigator          navCustomer
//   page control       pcCustomer with tsCustDetails, tsCustAmend, tsCustComments, tsCustNeeds
//   button groups      pnlCustSearch (SEARCH), pnlCustButtons (INSERT, DELETE, EDIT, HOME),
//                      pnlCustSave (SAVE, CANCEL)
//   view page texts    dbtCustFirstname, dbtCustSurname, dbtCustAddress1, dbtCustAddress2,
//                      dbtCustAddress3, dbtCustCounty, dbtCustPostcode, dbtCustEmail,
//                      dbtCustTelephone, dbtCustMobile
//   edit page boxes    dbeCustFirstname, dbeCustSurname, dbeCustAddress1, dbeCustAddress2,
//                      dbeCustAddress3, dbeCustCounty, dbeCustPostcode, dbeCustEmail,
//                      dbeCustTelephone, dbeCustMobile
//   comments           dbreCustComments
//   needs page         dbcbN1 … dbcbN9 (read-only ticks), dbtT1 … dbtT9 (minutes),
//                      dbtTotalMins (total), NeedsEditor (the editor; see NeedsEditor.h)
#include "records/RecordSection.h"

#include <QColor>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class TNeedsEditor;

namespace rw {
class DBNavigator;
class FieldLink;
class Table;
class DataSource;
} // namespace rw

class TCustomerSection : public rw::RecordSection
{
    Q_OBJECT
public:
    enum class State { View, CommentsView, NeedsView, NeedsEditing, Inserting, Editing };
    Q_ENUM(State)

    explicit TCustomerSection(const rw::Services& services, QWidget* parent = nullptr);

    // btnCustomersClick's share: View state on "Customer Details"; with an empty table
    // DELETE, EDIT, SEARCH, COMMENTS and VIEW NEEDS are disabled.
    bool enter() override;
    State state() const { return m_state; }
    TNeedsEditor* needsEditor() const { return m_needsEditor; }

    // Handlers.
    void BitBtn7Click();
    void btnCustSearchClick();
    void btnCustInsertClick();
    void btnCustDeleteClick();
    void btnCustEditClick();
    void btnCustSaveClick();
    void btnCustCancelClick();
    void viewcustcommentClick();
    void btnCustCommentBackClick();
    void btnViewNeedsClick();
    void btnNeedsEditClick();
    void btnSaveNeedsClick();
    void btnCancelNeedsClick();
    void btnNeedsBackClick();
    // Leaving the name and address boxes (title case) and the post code box (upper
    // case): Contact First Name, Surname, Address (two boxes), Town/City, County, Post Code.
    void DBEdit1Exit();
    void DBEdit2Exit();
    void DBEdit3Exit();
    void DBEdit4Exit();
    void DBEdit5Exit();
    void DBEdit6Exit();
    void DBEdit7Exit();

protected:
    void escapePressed() override;

private:
    rw::Table* customers() const;
    rw::Table* needs() const;
    void buildUi();
    QWidget* buildDetailsPage();
    QWidget* buildAmendPage();
    QWidget* buildCommentsPage();
    QWidget* buildNeedsPage();
    void setState(State state);
    void exitBox(int box, Case letterCase);
    QList<QWidget*> checkedBoxes() const;
    void hideNeedsEditor();

    State m_state = State::View;

    QLabel* m_headFirst = nullptr;
    QLabel* m_headSurname = nullptr;
    rw::DBNavigator* m_navigator = nullptr;
    QTabWidget* m_pages = nullptr;
    QWidget* m_tsDetails = nullptr;
    QWidget* m_tsAmend = nullptr;
    QWidget* m_tsComments = nullptr;
    QWidget* m_tsNeeds = nullptr;

    QWidget* m_pnlSearch = nullptr;
    QWidget* m_pnlButtons = nullptr;
    QWidget* m_pnlSave = nullptr;
    QPushButton* m_btnSearch = nullptr;
    QPushButton* m_btnInsert = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnEdit = nullptr;
    QPushButton* m_btnHome = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnComments = nullptr;
    QPushButton* m_btnViewNeeds = nullptr;
    QPushButton* m_btnCommentBack = nullptr;
    QPushButton* m_btnNeedsEdit = nullptr;
    QPushButton* m_btnNeedsBack = nullptr;
    QPushButton* m_btnNeedsUpdate = nullptr;
    QPushButton* m_btnNeedsCancel = nullptr;

    // The seven formatted boxes in DBEdit1 … DBEdit7 order, then the other three.
    QList<QLineEdit*> m_boxes;
    QList<rw::FieldLink*> m_boxLinks;
    QLineEdit* m_edFirst = nullptr;
    QLineEdit* m_edSurname = nullptr;
    QLineEdit* m_edPostcode = nullptr;
    QLineEdit* m_edPhone = nullptr;
    QTextEdit* m_comments = nullptr;

    QStackedWidget* m_needsStack = nullptr; // read-only view or the editor
    QWidget* m_needsView = nullptr;
    TNeedsEditor* m_needsEditor = nullptr;
};
