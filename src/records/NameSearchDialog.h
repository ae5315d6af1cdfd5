#pragma once
// The name search dialog: moves the personnel or the customer table to the nearest
// person by surname and first name. One instance lives for the whole run and keeps
// the typed texts from one search to the next.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace rw {

class DataModule;

// Form name: TfrmSearch.
class NameSearchDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NameSearchDialog(DataModule* data, QWidget* parent = nullptr);

    // Ticked: the personnel table is searched; unticked: the customer table.
    QCheckBox* searchPersonnelCheck() const { return m_searchPersonnelCheck; }
    QLineEdit* firstNameEdit() const { return m_firstNameEdit; }
    QLineEdit* surnameEdit() const { return m_surnameEdit; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    void onOkClicked(); // btnSearchOKClick
    void onCancelClicked(); // btnSearchCancelClick

protected:
    void showEvent(QShowEvent* event) override; // FormShow: cursor into the first-name box

private:
    DataModule* m_data;
    QCheckBox* m_searchPersonnelCheck = nullptr;
    QLineEdit* m_firstNameEdit = nullptr;
    QLineEdit* m_surnameEdit = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace rw
