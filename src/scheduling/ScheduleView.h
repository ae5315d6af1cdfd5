#pragma once
// The Scheduling section's view controls and the state of its views: the tool-bar
// lists filled at start-up, and the handlers that set the views up. The views
// themselves (day grid, week and month lists) are represented here by the settings
// they are driven by.
#include "dataui/Section.h"

#include <QDate>
#include <QStringList>
#include <QTime>

class QComboBox;
class QDateEdit;
class QListWidget;
class QTabWidget;

// Settings of the day view that the tool bar drives.
struct TDayViewState
{
    enum class Template { agtLinear, agtComparative };
    enum class Grouping { grResource, grDate };
    Template ActiveTemplate = Template::agtLinear;
    Grouping grouping = Grouping::grResource;
    QString LinearName;
    int LinearDayCount = 1;
    QDate LinearStartDate;
    QDate CompDate;
    QStringList CompNames;   // schedules shown side by side in group mode
    int Granularity = 30;    // minutes per row
    QTime GridStartTime = QTime(0, 0);
    struct
    {
        QTime DayStart = QTime(6, 0);
    } TimeBlockProps;
    struct
    {
        QTime StartTime = QTime(6, 0);
        QTime EndTime = QTime(22, 0);
    } PrimeTime;

    // The view accepts only divisors of 60 from 1 to 60.
    void setGranularity(int minutes);
};

// The week and month views: which schedules they list, around which date.
struct TGlanceViewState
{
    QStringList SchedNames;
    QDate DisplayDate;
    int redraws = 0;
};

// The Scheduling section. Until its views and the appointment editor are built it takes
// part in start-up only: it receives the employee lists and sets its views up, but the
// home page does not offer it.
class TScheduleView : public rw::Section
{
    Q_OBJECT
public:
    explicit TScheduleView(const rw::Services& services, QWidget* parent = nullptr);

    bool offersEntry() const override { return false; }
    void chooseInitial() override;
    void receiveScheduleNames(const QList<rw::ScheduleName>& names) override;
    void selectFirstNames() override;
    void setUpViews() override;

    // The views' settings.
    const TDayViewState& JvTFDays1() const { return m_JvTFDays1; }
    const TGlanceViewState& JvTFWeeks1() const { return m_JvTFWeeks1; }
    const TGlanceViewState& JvTFMonths1() const { return m_JvTFMonths1; }

    void ResourceComboChange();
    void DaysComboChange();
    void ModeComboChange();
    void GotoDatePickerChange();
    void TimeIncComboChange();

    static const QList<int>& dayCounts();     // by DaysCombo index
    static const QList<int>& timeIncrements(); // by TimeIncCombo index

private:
    QTabWidget* m_PageControl5;
    QWidget* m_tsDayView;
    QWidget* m_tsWeekView;
    QWidget* m_tsmonthview;

    QComboBox* m_ResourceCombo;
    QListWidget* m_ResourceComboNum; // hidden: PersonalUnique of each ResourceCombo entry
    QComboBox* m_TimeIncCombo;
    QComboBox* m_ModeCombo;
    QComboBox* m_DaysCombo;
    QDateEdit* m_GotoDatePicker;

    TDayViewState m_JvTFDays1;
    TGlanceViewState m_JvTFWeeks1;
    TGlanceViewState m_JvTFMonths1;
};
