#pragma once
// The Personnel section: browse, find, insert, edit and delete the agency's employees
// on the data module's personnel table, with their photo, health notes and comments.
// Its controls carry the object names the users' and the tests' views know them by
// (DBEdit1 … DBEdit11, NImask, dobedit, joinedit, btnPersonalAdd, pcPersonal, ...).
#include "records/RecordSection.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace rw {
class Query;
class DateBox;
class DBNavigator;
class FieldLink;
class Table;

class NationalInsuranceEdit;
namespace Ui {
class PersonnelSection;
}
class ChangeNotices;
namespace sched {
class StoreQueries;
}

// What the Personnel section uses beyond a record section's services: an employee's
// visits follow a renamed schedule name, and the other sections are told.
struct EmployeeLinks
{
    sched::StoreQueries* store = nullptr; // the statements that carry the links
    ChangeNotices* notices = nullptr;     // employees added, renamed or deleted
};

class PersonnelSection : public rw::RecordSection
{
    Q_OBJECT
public:
    enum class State { View, HealthView, CommentsView, Inserting, Editing };
    Q_ENUM(State)

    explicit PersonnelSection(const rw::RecordServices& services, const EmployeeLinks& links = {},
                              QWidget* parent = nullptr);

    rw::SectionPlace place() const override;

    bool enter() override; // the section's share of btnPersonnelClick
    State state() const { return m_state; }

    // Handlers.
    void onHomeClicked(); // btnPersonalBackClick
    void onSearchClicked(); // btnPersonalSearchClick
    void onAddClicked(); // btnPersonalAddClick
    void onDeleteClicked(); // btnPersonalDeleteClick
    void onEditClicked(); // btnPersonalEditClick
    void onSaveNewClicked(); // btnSaveNewClick
    void onCancelClicked(); // btnPersonalCancelClick
    void onViewHealthClicked(); // viewhealthClick
    void onViewCommentsClicked(); // viewcommentClick
    void onCloseHealthClicked(); // btnCloseHealthClick
    void onCloseCommentsClicked(); // btnCloseCommentsClick
    void onPhotoDoubleClicked(); // DBImage2DblClick
    void onFirstNameEdited(); // DBEdit1Exit
    void onSurnameEdited(); // DBEdit2Exit
    void onAddressFirstLineEdited(); // DBEdit3Exit
    void onAddressSecondLineEdited(); // DBEdit4Exit
    void onTownEdited(); // DBEdit5Exit
    void onCountyEdited(); // DBEdit6Exit
    void onPostcodeEdited(); // DBEdit7Exit
    void onNextOfKinEdited(); // DBEdit9Exit

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void escapePressed() override;

private:
    void takeControls(const Ui::PersonnelSection& ui);
    void bindFields(const Ui::PersonnelSection& ui);
    void connectHandlers();
    void setState(State s);
    void exitBox(QLineEdit* box, Case letterCase);
    QList<QWidget*> checkedBoxes() const;
    bool writeDate(rw::DateBox* picker, const QString& field);
    rw::Table* table() const;
    // The schedule name the record being saved had as stored (empty for a new one), and
    // the other employees whose schedule name it would share.
    struct ScheduleNameCheck
    {
        QString stored;
        QStringList sharing;
    };
    ScheduleNameCheck checkScheduleName(const QString& schedName);
    bool scheduleNameAccepted(const QString& schedName, const QStringList& sharing);
    // False when the save was refused for now and the record is still being edited.
    bool writeRecord(const QString& storedName, const QString& schedName);
    void writeRecordOnce(const QString& storedName, const QString& schedName, bool renamed);

    EmployeeLinks m_employeeLinks;
    State m_state = State::View;
    rw::Query* m_employeeNames;
    QHash<QLineEdit*, rw::FieldLink*> m_links;

    rw::DBNavigator* m_navigator;
    QWidget* m_searchPanel;
    QWidget* m_buttonsPanel;
    QWidget* m_savePanel;
    QPushButton* m_searchButton;
    QPushButton* m_addButton;
    QPushButton* m_deleteButton;
    QPushButton* m_editButton;
    QPushButton* m_homeButton;
    QPushButton* m_saveNewButton;
    QPushButton* m_cancelButton;
    QTabWidget* m_pages;
    QWidget* m_detailsPage;
    QWidget* m_amendPage;
    QWidget* m_healthPage;
    QWidget* m_commentsPage;
    QPushButton* m_viewHealthButton;
    QPushButton* m_viewCommentsButton;
    QPushButton* m_closeHealthButton;
    QPushButton* m_closeCommentsButton;
    QLabel* m_photoEdit;
    QLineEdit* m_firstNameEdit;
    QLineEdit* m_surnameEdit;
    QLineEdit* m_addressFirstLineEdit;
    QLineEdit* m_addressSecondLineEdit;
    QLineEdit* m_townEdit;
    QLineEdit* m_countyEdit;
    QLineEdit* m_postcodeEdit;
    QLineEdit* m_nextOfKinEdit;
    NationalInsuranceEdit* m_nationalInsuranceEdit;
    rw::DateBox* m_birthDateEdit;
    rw::DateBox* m_joinDateEdit;
    QTextEdit* m_healthEdit;
    QTextEdit* m_commentsEdit;
};

} // namespace rw
