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
class TNIMaskEdit;

namespace rw {
class Query;
class DateBox;
class DBNavigator;
class FieldLink;
class Table;
} // namespace rw

class TPersonnelSection : public rw::RecordSection
{
    Q_OBJECT
public:
    enum class State { View, HealthView, CommentsView, Inserting, Editing };
    Q_ENUM(State)

    explicit TPersonnelSection(const rw::Services& services, QWidget* parent = nullptr);

    bool enter() override; // the section's share of btnPersonnelClick
    State state() const { return m_state; }

    // Handlers.
    void btnPersonalBackClick();
    void btnPersonalSearchClick();
    void btnPersonalAddClick();
    void btnPersonalDeleteClick();
    void btnPersonalEditClick();
    void btnSaveNewClick();
    void btnPersonalCancelClick();
    void viewhealthClick();
    void viewcommentClick();
    void btnCloseHealthClick();
    void btnCloseCommentsClick();
    void DBImage2DblClick();
    void DBEdit1Exit();
    void DBEdit2Exit();
    void DBEdit3Exit();
    void DBEdit4Exit();
    void DBEdit5Exit();
    void DBEdit6Exit();
    void DBEdit7Exit();
    void DBEdit9Exit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void escapePressed() override;

private:
    void buildViewPage();
    void buildEditPage();
    QWidget* buildMemoPage(const QString& caption, const QString& field, QTextEdit*& edit, QPushButton*& back,
                           const char* editName, const char* backName);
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
    void writeRecord(const QString& storedName, const QString& schedName);

    State m_state = State::View;
    rw::Query* m_employeeNames;
    QHash<QLineEdit*, rw::FieldLink*> m_links;

    QLabel* m_DBTextFirstname;
    QLabel* m_DBTextSurname;
    rw::DBNavigator* m_DBNavigator1;
    QWidget* m_pnlSearch;
    QWidget* m_pnlButtons;
    QWidget* m_pnlSave;
    QPushButton* m_btnPersonalSearch;
    QPushButton* m_btnPersonalAdd;
    QPushButton* m_btnPersonalDelete;
    QPushButton* m_btnPersonalEdit;
    QPushButton* m_btnPersonalBack;
    QPushButton* m_btnSaveNew;
    QPushButton* m_btnPersonalCancel;
    QTabWidget* m_pcPersonal;
    QWidget* m_tsPersonalDetails;
    QWidget* m_tsAmendPersonal;
    QWidget* m_tsHealth;
    QWidget* m_tsComments;
    QPushButton* m_viewhealth;
    QPushButton* m_viewcomment;
    QPushButton* m_btnCloseHealth;
    QPushButton* m_btnCloseComments;
    QLabel* m_DBImage1;
    QLabel* m_DBImage2;
    QLineEdit* m_DBEdit1;  // first name
    QLineEdit* m_DBEdit2;  // surname
    QLineEdit* m_DBEdit3;  // address, first line
    QLineEdit* m_DBEdit4;  // address, second line
    QLineEdit* m_DBEdit5;  // town or city
    QLineEdit* m_DBEdit6;  // county
    QLineEdit* m_DBEdit7;  // post code
    QLineEdit* m_DBEdit8;  // e-mail
    QLineEdit* m_DBEdit9;  // next of kin
    QLineEdit* m_DBEdit10; // telephone
    QLineEdit* m_DBEdit11; // mobile
    TNIMaskEdit* m_NImask;
    rw::DateBox* m_dobedit;
    rw::DateBox* m_joinedit;
    QTextEdit* m_DBRichEdit1; // health notes
    QTextEdit* m_DBRichEdit2; // comments
};
