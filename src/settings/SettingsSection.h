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

namespace rw {

class SettingsSection : public rw::Section
{
    Q_OBJECT
public:
    explicit SettingsSection(const rw::Services& services, QWidget* parent = nullptr);

    // Puts the settings record into edit mode (a new row on an empty table) and shows
    // the display page; false when the record cannot be edited.
    bool enter() override;

    void onHomeClicked(); // btnSettingsBackClick
    void onEditClicked(); // btnEditSettingsClick
    void onLoadLogoClicked(); // btnloadlogoClick
    void onSaveClicked(); // btnSaveSettingsClick
    void onCancelClicked(); // btnSettingsCancelClick

private:
    void buildDisplayPage();
    void buildEditPage();
    void bindHourlyRate();
    void loadRateBox();
    void rateEdited(const QString& text);
    void showDisplayPage();
    void showEditPage();
    QString workingFolder() const;

    QTabWidget* m_pages = nullptr;
    QWidget* m_displayPage = nullptr;
    QWidget* m_editPage = nullptr;

    QLineEdit* m_agencyNameEdit = nullptr;
    QLineEdit* m_hourlyRateEdit = nullptr;
    QTimeEdit* m_workStartEdit = nullptr;
    QTimeEdit* m_workEndEdit = nullptr;
    QLabel* m_logo = nullptr;

    QPushButton* m_editButton = nullptr;
    QPushButton* m_loadLogoButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_homeButton = nullptr;

    // The rate the edit box last showed or wrote: the box is reloaded only when the
    // record's value moves away from it, so a half-typed amount is never overwritten.
    QVariant m_rateInBox;
};

} // namespace rw
