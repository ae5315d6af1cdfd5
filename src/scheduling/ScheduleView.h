#pragma once
// The Scheduling section's view controls and the state of its views: the tool-bar
// lists the main window fills at start-up, and the handlers that set the views up.
// The views themselves (day grid, week and month lists) are represented here by the
// settings they are driven by.
#include <QDate>
#include <QStringList>
#include <QTime>
#include <QWidget>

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

class TScheduleView : public QWidget
{
    Q_OBJECT
public:
    explicit TScheduleView(QWidget* parent = nullptr);

    QTabWidget* PageControl5;
    QWidget* tsDayView;
    QWidget* tsWeekView;
    QWidget* tsmonthview;

    QComboBox* ResourceCombo;
    QListWidget* ResourceComboNum; // hidden: PersonalUnique of each ResourceCombo entry
    QComboBox* TimeIncCombo;
    QComboBox* ModeCombo;
    QComboBox* DaysCombo;
    QDateEdit* GotoDatePicker;

    TDayViewState JvTFDays1;
    TGlanceViewState JvTFWeeks1;
    TGlanceViewState JvTFMonths1;

    void ResourceComboChange();
    void DaysComboChange();
    void ModeComboChange();
    void GotoDatePickerChange();
    void TimeIncComboChange();

    static const QList<int>& dayCounts();     // by DaysCombo index
    static const QList<int>& timeIncrements(); // by TimeIncCombo index
};
