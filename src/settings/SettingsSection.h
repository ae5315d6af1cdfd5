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
namespace Ui {
class SettingsSection;
}

class DataModule;

// What the Settings section is handed when it is made.
struct SettingsServices
{
    DataModule* data = nullptr; // the settings table and its source
    QString workingFolder;      // the logo's picture dialog starts below it
};

class SettingsSection : public rw::Section
{
    Q_OBJECT
public:
    explicit SettingsSection(const SettingsServices& services, QWidget* parent = nullptr);

    rw::SectionPlace place() const override;
    const SettingsServices& services() const { return m_services; }

    // Puts the settings record into edit mode (a new row on an empty table) and shows
    // the display page; false when the record cannot be edited.
    bool enter() override;

    void onHomeClicked(); // btnSettingsBackClick
    void onEditClicked(); // btnEditSettingsClick
    void onLoadLogoClicked(); // btnloadlogoClick
    void onSaveClicked(); // btnSaveSettingsClick
    void onCancelClicked(); // btnSettingsCancelClick

private:
    SettingsServices m_services;
    void bindFields(const Ui::SettingsSection& ui);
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
