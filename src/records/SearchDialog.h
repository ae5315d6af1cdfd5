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
    QCheckBox* nscb;
    QLineEdit* EditSearchFirstName;
    QLineEdit* EditSearchSurname;
    QPushButton* btnSearchOK;
    QPushButton* btnSearchCancel;

    void btnSearchOKClick();
    void btnSearchCancelClick();

protected:
    void showEvent(QShowEvent* event) override; // FormShow: cursor into the first-name box

private:
    TRTData* m_data;
};
