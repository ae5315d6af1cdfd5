#pragma once
// The Personnel section: browse, find, insert, edit and delete the agency's employees
// on the data module's personnel table, with their photo, health notes and comments.
#include "dataui/Section.h"

#include <QHash>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class TNIMaskEdit;

namespace rw {
class DBNavigator;
class FieldLink;
class Table;
} // namespace rw

class TPersonnelSection : public rw::Section
{
    Q_OBJECT
public:
    enum class State { View, HealthView, CommentsView, Inserting, Editing };
    Q_ENUM(State)

    TPersonnelSection(const rw::SectionContext& context, QWidget* parent = nullptr);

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

    // Controls.
    QLabel* DBTextFirstname;
    QLabel* DBTextSurname;
    rw::DBNavigator* DBNavigator1;
    QWidget* pnlSearch;
    QWidget* pnlButtons;
    QWidget* pnlSave;
    QPushButton* btnPersonalSearch;
    QPushButton* btnPersonalAdd;
    QPushButton* btnPersonalDelete;
    QPushButton* btnPersonalEdit;
    QPushButton* btnPersonalBack;
    QPushButton* btnSaveNew;
    QPushButton* btnPersonalCancel;
    QTabWidget* pcPersonal;
    QWidget* tsPersonalDetails;
    QWidget* tsAmendPersonal;
    QWidget* tsHealth;
    QWidget* tsComments;
    QPushButton* viewhealth;
    QPushButton* viewcomment;
    QPushButton* btnCloseHealth;
    QPushButton* btnCloseComments;
    QLabel* DBImage1;
    QLabel* DBImage2;
    QLineEdit* DBEdit1;  // first name
    QLineEdit* DBEdit2;  // surname
    QLineEdit* DBEdit3;  // address, first line
    QLineEdit* DBEdit4;  // address, second line
    QLineEdit* DBEdit5;  // town or city
    QLineEdit* DBEdit6;  // county
    QLineEdit* DBEdit7;  // post code
    QLineEdit* DBEdit8;  // e-mail
    QLineEdit* DBEdit9;  // next of kin
    QLineEdit* DBEdit10; // telephone
    QLineEdit* DBEdit11; // mobile
    TNIMaskEdit* NImask;
    QDateEdit* dobedit;
    QDateEdit* joinedit;
    QTextEdit* DBRichEdit1; // health notes
    QTextEdit* DBRichEdit2; // comments

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildViewPage();
    void buildEditPage();
    QWidget* buildMemoPage(const QString& caption, const QString& field, QTextEdit*& edit, QPushButton*& back,
                           const char* editName, const char* backName);
    void setState(State s);
    void setRecordButtonsEnabled(bool on);
    void formatBox(QLineEdit* box, bool upper);
    void colourBox(QWidget* box, bool accepted);
    void whitenCheckedBoxes();
    bool writeDate(QDateEdit* picker, const QString& field);
    rw::Table* table() const;
    void setEditFlag(bool on);
    bool editFlag() const;

    State m_state = State::View;
    QHash<QLineEdit*, rw::FieldLink*> m_links;
    QHash<QObject*, void (TPersonnelSection::*)()> m_exitHandlers;
};
