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

namespace rw {
class DBNavigator;
class FieldLink;
class Table;
class DataSource;

class NeedsEditor;
namespace Ui {
class CustomerSection;
}

class CustomerSection : public rw::RecordSection
{
    Q_OBJECT
public:
    enum class State { View, CommentsView, NeedsView, NeedsEditing, Inserting, Editing };
    Q_ENUM(State)

    explicit CustomerSection(const rw::RecordServices& services, QWidget* parent = nullptr);

    rw::SectionPlace place() const override;

    // btnCustomersClick's share: View state on "Customer Details"; with an empty table
    // DELETE, EDIT, SEARCH, COMMENTS and VIEW NEEDS are disabled.
    bool enter() override;
    State state() const { return m_state; }
    NeedsEditor* needsEditor() const { return m_needsEditor; }

    // Handlers.
    void onHomeClicked(); // BitBtn7Click
    void onSearchClicked(); // btnCustSearchClick
    void onInsertClicked(); // btnCustInsertClick
    void onDeleteClicked(); // btnCustDeleteClick
    void onEditClicked(); // btnCustEditClick
    void onSaveClicked(); // btnCustSaveClick
    void onCancelClicked(); // btnCustCancelClick
    void onViewCommentsClicked(); // viewcustcommentClick
    void onCommentsBackClicked(); // btnCustCommentBackClick
    void onViewNeedsClicked(); // btnViewNeedsClick
    void onNeedsEditClicked(); // btnNeedsEditClick
    void onSaveNeedsClicked(); // btnSaveNeedsClick
    void onCancelNeedsClicked(); // btnCancelNeedsClick
    void onNeedsBackClicked(); // btnNeedsBackClick
    // Leaving the name and address boxes (title case) and the post code box (upper
    // case): Contact First Name, Surname, Address (two boxes), Town/City, County, Post Code.
    void onFirstNameEdited(); // DBEdit1Exit
    void onSurnameEdited(); // DBEdit2Exit
    void onAddressFirstLineEdited(); // DBEdit3Exit
    void onAddressSecondLineEdited(); // DBEdit4Exit
    void onTownEdited(); // DBEdit5Exit
    void onCountyEdited(); // DBEdit6Exit
    void onPostcodeEdited(); // DBEdit7Exit

protected:
    void escapePressed() override;

private:
    rw::Table* customers() const;
    rw::Table* needs() const;
    void takeControls(const Ui::CustomerSection& ui);
    void bindFields(const Ui::CustomerSection& ui);
    void connectHandlers();
    void setState(State state);
    void exitBox(int box, Case letterCase);
    QList<QWidget*> checkedBoxes() const;
    void hideNeedsEditor();

    State m_state = State::View;

    rw::DBNavigator* m_navigator = nullptr;
    QTabWidget* m_pages = nullptr;
    QWidget* m_detailsPage = nullptr;
    QWidget* m_amendPage = nullptr;
    QWidget* m_commentsPage = nullptr;
    QWidget* m_needsPage = nullptr;

    QWidget* m_searchPanel = nullptr;
    QWidget* m_buttonsPanel = nullptr;
    QWidget* m_savePanel = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_insertButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_homeButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_commentsButton = nullptr;
    QPushButton* m_viewNeedsButton = nullptr;
    QPushButton* m_commentsBackButton = nullptr;
    QPushButton* m_needsEditButton = nullptr;
    QPushButton* m_needsBackButton = nullptr;
    QPushButton* m_needsSaveButton = nullptr;
    QPushButton* m_needsCancelButton = nullptr;

    // The seven formatted boxes in the order of their handlers, then the other three.
    QList<QLineEdit*> m_boxes;
    QList<rw::FieldLink*> m_boxLinks;
    QLineEdit* m_firstNameEdit = nullptr;
    QLineEdit* m_surnameEdit = nullptr;
    QLineEdit* m_postcodeEdit = nullptr;
    QLineEdit* m_phoneEdit = nullptr;
    QTextEdit* m_comments = nullptr;

    QStackedWidget* m_needsStack = nullptr; // read-only view or the editor
    QWidget* m_needsView = nullptr;
    NeedsEditor* m_needsEditor = nullptr;
};

} // namespace rw
