#pragma once
// The Scheduling section: the tool bar and the three views (day, week, month) of the
// employees' appointments, and the handlers that drive them. The views draw from the
// schedule manager, which loads what they show through the appointment store.
#include "dataui/Section.h"
#include "scheduling/core/DayGrid.h"

#include <QDate>
#include <QStringList>
#include <optional>

class QComboBox;
class QDateEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTimer;

namespace rw::sched {
class Appointment;
class DayView;
class GlanceView;
class ScheduleManager;
} // namespace rw::sched

namespace rw {

class AppointmentEditor;
class CalendarFileDialog;
class DataModule;
class NoticeListener;
class ShareDialog;
class VisibleSchedulesDialog;
namespace Ui {
class SchedulingSection;
}

// What the Scheduling section is handed when it is made: its dialogs are made once at
// start-up, in their place in its order, and kept.
struct SchedulingServices
{
    DataModule* data = nullptr;                  // the settings (working hours) and appointment tables
    sched::ScheduleManager* manager = nullptr;   // the schedules and their appointments
    AppointmentEditor* appointmentEditor = nullptr;
    VisibleSchedulesDialog* visibleResources = nullptr;
    ShareDialog* share = nullptr;
    sched::DayGridPrinter* printer = nullptr;    // the day printer
    ChangeNotices* notices = nullptr;            // an employee's schedule renamed
    QString workingFolder;                       // calendar files are proposed there
};

class SchedulingSection : public rw::Section, public sched::ScheduleViews
{
    Q_OBJECT
public:
    explicit SchedulingSection(const SchedulingServices& services, QWidget* parent = nullptr);

    rw::SectionPlace place() const override;
    const SchedulingServices& services() const { return m_services; }

    // What the Reports section asks of it.
    void showSchedule(const QString& name, const QDate& date) override;
    sched::DayGrid dayGrid() const override;

    bool enter() override; // the section's share of btnScheduleClick
    void chooseInitial() override;
    void receiveScheduleNames(const QList<rw::ScheduleName>& names) override;
    void selectFirstNames() override;
    void setUpViews() override;
    void updateScheduleNames(const QList<rw::ScheduleName>& names) override;

    rw::sched::DayView* dayView() const { return m_dayView; }
    rw::sched::GlanceView* weekView() const { return m_weekView; }
    rw::sched::GlanceView* monthView() const { return m_monthView; }
    // The employee chosen in ResourceCombo.
    QString chosenEmployee() const;
    QDate gotoDate() const;
    // Puts a date into GotoDatePicker; the views go there.
    void setGotoDate(const QDate& date);

    // Handlers.
    void onHomeClicked(); // LMDButton1Click
    void onModeChanged(); // ModeComboChange
    void onResourceChanged(); // ResourceComboChange
    void onDaysChanged(); // DaysComboChange
    void onTimeIncrementChanged(); // TimeIncComboChange
    void onDayViewGranularityChanged(); // JvTFDays1GranularityChanged
    void onPrevDateClicked(); // PrevDateButtonClick
    void onNextDateClicked(); // NextDateButtonClick
    void onGotoDateChanged(); // GotoDatePickerChange
    void onGotoDateTyped(); // GotoDatePickerUserInput
    void onDayViewDateChanging(); // JvTFDays1DateChanging
    void onDayViewDateChanged(); // JvTFDays1DateChanged
    void onHideScheduleClicked(); // HideSchedButtonClick
    void onNewAppointmentClicked(); // NewApptButtonClick
    void onEditAppointmentClicked(); // EditApptButtonClick
    void onDayViewDoubleClicked(); // JvTFDays1DblClick
    void onShareClicked(); // ShareButtonClick
    void onViewSchedulesClicked(); // ViewSchedsButtonClick
    void onDeleteAppointmentClicked(); // DeleteApptButtonClick
    void onRepeatWeekClicked(); // RepeatWeekButtonClick
    void onTodayClicked();
    void onPrintClicked(); // PrintButtonClick
    // One employee's visits saved as a calendar file.
    void onCalendarFileClicked(); // CalendarFileButtonClick

    static const QList<int>& dayCounts();      // by DaysCombo index
    static const QList<int>& timeIncrements(); // by TimeIncCombo index

private:
    SchedulingServices m_services;
    void takeControls(const Ui::SchedulingSection& ui);
    void setUpToolBar();
    void connectViews();
    void connectToolBar();
    void addShortcuts();
    void addShortcut(const QKeySequence& keys, QPushButton* button);
    void fillScheduleNames(const QList<rw::ScheduleName>& names);
    void scheduleRenamed(const QString& from, const QString& to);
    // Other desks' saves: the schedules they touched are read again, once nothing is
    // being edited here.
    void listenToOtherDesks();
    void otherDeskSaved(const QString& payload);
    void readOtherDesksChanges();
    // A change made in the day view was refused because another desk saved an
    // overlapping visit: the question is put again; No puts the views back as stored.
    void askAgainAfterClash(const QString& apptId);
    void openFromGlance(rw::sched::Appointment* appt);
    void openDay(const QDate& date);
    QString dataFolder() const;
    rw::sched::Appointment* selectedAppt() const;
    void setGroupControlsVisible(bool group);
    rw::sched::ScheduleManager* manager() const;

    QTabWidget* m_viewPages;
    QWidget* m_dayPage;
    QWidget* m_weekPage;
    QWidget* m_monthPage;
    rw::sched::DayView* m_dayView;
    rw::sched::GlanceView* m_weekView;
    rw::sched::GlanceView* m_monthView;

    QPushButton* m_prevDateButton;
    QDateEdit* m_gotoDatePicker;
    QPushButton* m_nextDateButton;
    QPushButton* m_newAppointmentButton;
    QPushButton* m_editAppointmentButton;
    QPushButton* m_deleteAppointmentButton;
    QPushButton* m_printButton;
    QComboBox* m_timeIncrementCombo;
    QComboBox* m_modeCombo;
    QPushButton* m_viewSchedulesButton;
    QPushButton* m_hideScheduleButton;
    QPushButton* m_shareButton;
    QComboBox* m_resourceCombo;
    QComboBox* m_daysCombo;
    QListWidget* m_resourceNumbers; // hidden: PersonalUnique of each ResourceCombo entry
    QPushButton* m_homeButton;
    QPushButton* m_repeatWeekButton;
    QPushButton* m_calendarFileButton;
    QPushButton* m_todayButton;
    CalendarFileDialog* m_calendarFile;
    NoticeListener* m_otherDesks = nullptr;
    QTimer* m_readChanges = nullptr;
    QStringList m_touchedElsewhere;
    bool m_allTouchedElsewhere = false;
    // Visits whose save was refused, about to be asked about again: kept as typed until then.
    int m_askingAgain = 0;
};

} // namespace rw
