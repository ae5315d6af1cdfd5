#include "scheduling/ScheduleView.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>

void TDayViewState::setGranularity(int minutes)
{
    int m = qBound(1, minutes, 60);
    while (60 % m != 0)
        --m;
    Granularity = m;
}

const QList<int>& TScheduleView::dayCounts()
{
    static const QList<int> days{31, 14, 7, 5, 3, 2, 1};
    return days;
}

const QList<int>& TScheduleView::timeIncrements()
{
    static const QList<int> minutes{60, 30, 20, 15, 12, 10, 6, 5, 4, 3, 2, 1};
    return minutes;
}

namespace {
QComboBox* makeCombo(QWidget* parent, const char* name, const QString& hint, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setToolTip(hint);
    c->setAccessibleName(hint);
    c->addItems(items);
    return c;
}
} // namespace

TScheduleView::TScheduleView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScheduleView"));

    GotoDatePicker = new QDateEdit(this);
    GotoDatePicker->setObjectName(QStringLiteral("GotoDatePicker"));
    GotoDatePicker->setCalendarPopup(true);
    GotoDatePicker->setToolTip(tr("Current Day"));
    GotoDatePicker->setAccessibleName(tr("Current Day"));

    TimeIncCombo = makeCombo(this, "TimeIncCombo", tr("Time Increments"),
                             {tr("60 mins"), tr("30 mins"), tr("20 mins"), tr("15 mins"), tr("12 mins"),
                              tr("10 mins"), tr("6 mins"), tr("5 mins"), tr("4 mins"), tr("3 mins"),
                              tr("2 mins"), tr("1 min")});
    TimeIncCombo->setMaxVisibleItems(12);
    ModeCombo = makeCombo(this, "ModeCombo", tr("Display Mode"), {tr("Single Employee"), tr("Group of Employees")});
    ResourceCombo = makeCombo(this, "ResourceCombo", tr("Display Employee"), {});
    DaysCombo = makeCombo(this, "DaysCombo", tr("Visible Days"),
                          {tr("31 days"), tr("14 days"), tr("7 days"), tr("5 days"), tr("3 days"),
                           tr("2 days"), tr("1 day")});

    ResourceComboNum = new QListWidget(this);
    ResourceComboNum->setObjectName(QStringLiteral("ResourceComboNum"));
    ResourceComboNum->hide();

    auto* bar = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{GotoDatePicker, TimeIncCombo, ModeCombo, ResourceCombo, DaysCombo})
        bar->addWidget(w);
    bar->addStretch(1);

    PageControl5 = new QTabWidget(this);
    PageControl5->setObjectName(QStringLiteral("PageControl5"));
    tsDayView = new QWidget;
    tsDayView->setObjectName(QStringLiteral("tsDayView"));
    tsWeekView = new QWidget;
    tsWeekView->setObjectName(QStringLiteral("tsWeekView"));
    tsmonthview = new QWidget;
    tsmonthview->setObjectName(QStringLiteral("tsmonthview"));
    PageControl5->addTab(tsDayView, tr("Day View"));
    PageControl5->addTab(tsWeekView, tr("Week View"));
    PageControl5->addTab(tsmonthview, tr("Month View"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(PageControl5, 1);

    // Choices made by the user run the handlers; the program's own selections do not.
    connect(ResourceCombo, &QComboBox::activated, this, &TScheduleView::ResourceComboChange);
    connect(DaysCombo, &QComboBox::activated, this, &TScheduleView::DaysComboChange);
    connect(ModeCombo, &QComboBox::activated, this, &TScheduleView::ModeComboChange);
    connect(TimeIncCombo, &QComboBox::activated, this, &TScheduleView::TimeIncComboChange);
    connect(GotoDatePicker, &QDateEdit::dateChanged, this, &TScheduleView::GotoDatePickerChange);
}

void TScheduleView::ResourceComboChange()
{
    const QString name = ResourceCombo->currentText();
    JvTFDays1.LinearName = name;
    for (TGlanceViewState* v : {&JvTFWeeks1, &JvTFMonths1}) {
        v->SchedNames = QStringList{name};
        ++v->redraws;
    }
}

void TScheduleView::DaysComboChange()
{
    const int i = DaysCombo->currentIndex();
    if (i >= 0 && i < dayCounts().size())
        JvTFDays1.LinearDayCount = dayCounts()[i];
}

void TScheduleView::ModeComboChange()
{
    const bool group = ModeCombo->currentIndex() != 0;
    ResourceCombo->setVisible(!group);
    DaysCombo->setVisible(!group);
    if (group) {
        JvTFDays1.CompDate = GotoDatePicker->date();
        JvTFDays1.ActiveTemplate = TDayViewState::Template::agtComparative;
        JvTFDays1.grouping = TDayViewState::Grouping::grDate;
    } else {
        JvTFDays1.LinearStartDate = GotoDatePicker->date();
        JvTFDays1.ActiveTemplate = TDayViewState::Template::agtLinear;
        JvTFDays1.grouping = TDayViewState::Grouping::grResource;
    }
}

void TScheduleView::GotoDatePickerChange()
{
    const QDate d = GotoDatePicker->date();
    if (JvTFDays1.ActiveTemplate == TDayViewState::Template::agtLinear)
        JvTFDays1.LinearStartDate = d;
    else
        JvTFDays1.CompDate = d;
    JvTFWeeks1.DisplayDate = d;
    JvTFMonths1.DisplayDate = d;
}

void TScheduleView::TimeIncComboChange()
{
    const int i = TimeIncCombo->currentIndex();
    if (i >= 0 && i < timeIncrements().size())
        JvTFDays1.setGranularity(timeIncrements()[i]);
}
