#pragma once
// The name search dialog: moves the personnel or the customer table to the nearest
// person by surname and first name. One instance lives for the whole run and keeps
// the typed texts from one search to the next.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TRTData;

class TfrmSearch : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSearch(TRTData* data, QWidget* parent = nullptr);

    // Ticked: the personnel table is searched; unticked: the customer table.
    QCheckBox* nscb() const { return m_nscb; }
    QLineEdit* EditSearchFirstName() const { return m_EditSearchFirstName; }
    QLineEdit* EditSearchSurname() const { return m_EditSearchSurname; }
    QPushButton* btnSearchOK() const { return m_btnSearchOK; }
    QPushButton* btnSearchCancel() const { return m_btnSearchCancel; }

    void btnSearchOKClick();
    void btnSearchCancelClick();

protected:
    void showEvent(QShowEvent* event) override; // FormShow: cursor into the first-name box

private:
    TRTData* m_data;
    QCheckBox* m_nscb = nullptr;
    QLineEdit* m_EditSearchFirstName = nullptr;
    QLineEdit* m_EditSearchSurname = nullptr;
    QPushButton* m_btnSearchOK = nullptr;
    QPushButton* m_btnSearchCancel = nullptr;
};
