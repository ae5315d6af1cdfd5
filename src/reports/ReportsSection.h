#pragma once
// The Reports section: two report panels side by side, "Schedule Print" (one
// employee's day printed as the day grid, through the Scheduling section's day view)
// and "Appointment Info" (the daily appointment list). Each panel's options stay
// covered until its switch is turned on; at most one switch is on at a time, and
// leaving the section turns both off.
#include "dataui/Section.h"
#include "scheduling/core/DayGrid.h"

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QFrame;
class QPushButton;

namespace rw {

class AppointmentListReport;

// What the Reports section is handed when it is made.
struct ReportsServices
{
    AppointmentListReport* appointmentReport = nullptr; // the daily appointment list
    sched::ScheduleViews* schedule = nullptr;           // Scheduling's views, whose day is printed
    sched::DayGridPrinter* printer = nullptr;           // the day printer
};

class ReportsSection : public rw::Section
{
    Q_OBJECT
public:
    explicit ReportsSection(const ReportsServices& services, QWidget* parent = nullptr);

    rw::SectionPlace place() const override;
    const ReportsServices& services() const { return m_services; }

    bool enter() override; // the section's share of btnReportsClick
    void receiveScheduleNames(const QList<rw::ScheduleName>& names) override;
    void updateScheduleNames(const QList<rw::ScheduleName>& names) override;
    void selectFirstNames() override;

    // Left for a restore as its HOME button leaves it.
    void leave() override { onHomeClicked(); }

    // Handlers.
    void onHomeClicked(); // btnReportsBackClick
    void onScheduleSwitchOn(); // JvSwitch1On
    void onScheduleSwitchOff(); // JvSwitch1Off
    void onListSwitchOn(); // JvSwitch2On
    void onListSwitchOff(); // JvSwitch2Off
    void onPrintScheduleClicked(); // LMDButton2Click
    void onPrintListClicked(); // LMDButton3Click

private:
    ReportsServices m_services;
    QFrame* m_schedulePanel;
    QFrame* m_listPanel;
    QWidget* m_scheduleCover;
    QWidget* m_listCover;
    QWidget* m_scheduleOptions;
    QWidget* m_listOptions;
    QCheckBox* m_scheduleSwitch;
    QCheckBox* m_listSwitch;
    QComboBox* m_employeeCombo;
    QCalendarWidget* m_scheduleCalendar;
    QPushButton* m_printScheduleButton;
    QCalendarWidget* m_listCalendar;
    QPushButton* m_printListButton;
    QPushButton* m_homeButton;
};

} // namespace rw
