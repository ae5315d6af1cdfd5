#pragma once
// The Reports section: two report panels side by side, "Schedule Print" (one
// employee's day printed as the day grid, through the Scheduling section's day view)
// and "Appointment Info" (the daily appointment list). Each panel's options stay
// covered until its switch is turned on; at most one switch is on at a time, and
// leaving the section turns both off.
#include "dataui/Section.h"

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QFrame;
class QPushButton;
class TScheduleView;

class TReportsSection : public rw::Section
{
    Q_OBJECT
public:
    // schedule: the Scheduling section, whose day view the graphical report prints.
    TReportsSection(const rw::Services& services, TScheduleView* schedule, QWidget* parent = nullptr);

    bool enter() override; // the section's share of btnReportsClick
    void receiveScheduleNames(const QList<rw::ScheduleName>& names) override;
    void updateScheduleNames(const QList<rw::ScheduleName>& names) override;
    void selectFirstNames() override;

    // Handlers.
    void btnReportsBackClick();
    void JvSwitch1On();
    void JvSwitch1Off();
    void JvSwitch2On();
    void JvSwitch2Off();
    void LMDButton2Click();
    void LMDButton3Click();

private:
    QFrame* makePanel(const char* name, const QString& heading, const QString& hint, QWidget* options,
                      QWidget* cover);

    TScheduleView* m_schedule;
    QFrame* m_SpkExpandPanel1;
    QFrame* m_SpkExpandPanel2;
    QWidget* m_panelprinthide1;
    QWidget* m_panelprinthide2;
    QWidget* m_scheduleOptions;
    QWidget* m_listOptions;
    QCheckBox* m_JvSwitch1;
    QCheckBox* m_JvSwitch2;
    QComboBox* m_cbreportemployees;
    QCalendarWidget* m_reportcalendar;
    QPushButton* m_LMDButton2;
    QCalendarWidget* m_reportcalendar1;
    QPushButton* m_LMDButton3;
    QPushButton* m_btnReportsBack;
};
