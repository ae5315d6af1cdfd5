#pragma once
// The Scheduling section: the tool bar and the three views (day, week, month) of the
// employees' appointments, and the handlers that drive them. The views draw from the
// schedule manager, which loads what they show through the appointment store.
#include "dataui/Section.h"

#include <QDate>
#include <QStringList>
#include <optional>

class QComboBox;
class QDateEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class TCalendarFileDialog;

namespace rw::sched {
class TJvTFAppt;
class TJvTFDays;
class TJvTFGlance;
class TJvTFScheduleManager;
} // namespace rw::sched

class TScheduleView : public rw::Section
{
    Q_OBJECT
public:
    explicit TScheduleView(const rw::Services& services, QWidget* parent = nullptr);

    bool enter() override; // the section's share of btnScheduleClick
    void chooseInitial() override;
    void receiveScheduleNames(const QList<rw::ScheduleName>& names) override;
    void selectFirstNames() override;
    void setUpViews() override;
    void updateScheduleNames(const QList<rw::ScheduleName>& names) override;

    rw::sched::TJvTFDays* JvTFDays1() const { return m_JvTFDays1; }
    rw::sched::TJvTFGlance* JvTFWeeks1() const { return m_JvTFWeeks1; }
    rw::sched::TJvTFGlance* JvTFMonths1() const { return m_JvTFMonths1; }
    // The employee chosen in ResourceCombo.
    QString chosenEmployee() const;
    QDate gotoDate() const;
    // Puts a date into GotoDatePicker; the views go there.
    void setGotoDate(const QDate& date);

    // Handlers.
    void LMDButton1Click();
    void ModeComboChange();
    void ResourceComboChange();
    void DaysComboChange();
    void TimeIncComboChange();
    void JvTFDays1GranularityChanged();
    void PrevDateButtonClick();
    void NextDateButtonClick();
    void GotoDatePickerChange();
    void GotoDatePickerUserInput();
    void JvTFDays1DateChanging();
    void JvTFDays1DateChanged();
    void HideSchedButtonClick();
    void NewApptButtonClick();
    void EditApptButtonClick();
    void JvTFDays1DblClick();
    void ShareButtonClick();
    void ViewSchedsButtonClick();
    void DeleteApptButtonClick();
    void RepeatWeekButtonClick();
    void TodayButtonClick();
    void PrintButtonClick();
    // One employee's visits saved as a calendar file.
    void CalendarFileButtonClick();

    static const QList<int>& dayCounts();      // by DaysCombo index
    static const QList<int>& timeIncrements(); // by TimeIncCombo index

private:
    void buildToolBar();
    void addShortcut(const QKeySequence& keys, QPushButton* button);
    void fillScheduleNames(const QList<rw::ScheduleName>& names);
    void scheduleRenamed(const QString& from, const QString& to);
    void openFromGlance(rw::sched::TJvTFAppt* appt);
    void openDay(const QDate& date);
    QString dataFolder() const;
    rw::sched::TJvTFAppt* selectedAppt() const;
    void setGroupControlsVisible(bool group);
    rw::sched::TJvTFScheduleManager* manager() const;

    QTabWidget* m_PageControl5;
    QWidget* m_tsDayView;
    QWidget* m_tsWeekView;
    QWidget* m_tsmonthview;
    rw::sched::TJvTFDays* m_JvTFDays1;
    rw::sched::TJvTFGlance* m_JvTFWeeks1;
    rw::sched::TJvTFGlance* m_JvTFMonths1;

    QPushButton* m_PrevDateButton;
    QDateEdit* m_GotoDatePicker;
    QPushButton* m_NextDateButton;
    QPushButton* m_NewApptButton;
    QPushButton* m_EditApptButton;
    QPushButton* m_DeleteApptButton;
    QPushButton* m_PrintButton;
    QComboBox* m_TimeIncCombo;
    QComboBox* m_ModeCombo;
    QPushButton* m_ViewSchedsButton;
    QPushButton* m_HideSchedButton;
    QPushButton* m_ShareButton;
    QComboBox* m_ResourceCombo;
    QComboBox* m_DaysCombo;
    QListWidget* m_ResourceComboNum; // hidden: PersonalUnique of each ResourceCombo entry
    QPushButton* m_LMDButton1;
    QPushButton* m_RepeatWeekButton;
    QPushButton* m_CalendarFileButton;
    QPushButton* m_TodayButton;
    TCalendarFileDialog* m_calendarFile;
};
