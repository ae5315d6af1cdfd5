#pragma once
// The Settings section: the agency's own details in the one row of the settings
// table, shown on a display page and changed on an edit page.
#include "dataui/Section.h"

#include <QVariant>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;

class TSettingsSection : public rw::Section
{
    Q_OBJECT
public:
    explicit TSettingsSection(const rw::Services& services, QWidget* parent = nullptr);

    // Puts the settings record into edit mode (a new row on an empty table) and shows
    // the display page; false when the record cannot be edited.
    bool enter() override;

    void btnSettingsBackClick();
    void btnEditSettingsClick();
    void btnloadlogoClick();
    void btnSaveSettingsClick();
    void btnSettingsCancelClick();

private:
    void buildDisplayPage();
    void buildEditPage();
    void bindHourlyRate();
    void loadRateBox();
    void rateEdited(const QString& text);
    void showDisplayPage();
    void showEditPage();
    QString workingFolder() const;

    QTabWidget* m_PageControl4 = nullptr;
    QWidget* m_tsSettingsDisplay = nullptr;
    QWidget* m_tsEditSettings = nullptr;

    QLineEdit* m_dbeAgencyName = nullptr;
    QLineEdit* m_dbeHourlyRate = nullptr;
    QTimeEdit* m_workstart = nullptr;
    QTimeEdit* m_workend = nullptr;
    QLabel* m_companylogo = nullptr;

    QPushButton* m_btnEditSettings = nullptr;
    QPushButton* m_btnloadlogo = nullptr;
    QPushButton* m_btnSaveSettings = nullptr;
    QPushButton* m_btnSettingsCancel = nullptr;
    QPushButton* m_btnSettingsBack = nullptr;

    // The rate the edit box last showed or wrote: the box is reloaded only when the
    // record's value moves away from it, so a half-typed amount is never overwritten.
    QVariant m_rateInBox;
};
