#include "scheduling/ScheduleView.h"

#include "scheduling/ScheduleDialogs.h"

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

TScheduleView::TScheduleView(const rw::Services& services, QWidget* parent) : rw::Section(services, parent)
{
    setObjectName(QStringLiteral("ScheduleView"));

    m_GotoDatePicker = new QDateEdit(this);
    m_GotoDatePicker->setObjectName(QStringLiteral("GotoDatePicker"));
    m_GotoDatePicker->setCalendarPopup(true);
    m_GotoDatePicker->setToolTip(tr("Current Day"));
    m_GotoDatePicker->setAccessibleName(tr("Current Day"));

    m_TimeIncCombo = makeCombo(this, "TimeIncCombo", tr("Time Increments"),
                             {tr("60 mins"), tr("30 mins"), tr("20 mins"), tr("15 mins"), tr("12 mins"),
                              tr("10 mins"), tr("6 mins"), tr("5 mins"), tr("4 mins"), tr("3 mins"),
                              tr("2 mins"), tr("1 min")});
    m_TimeIncCombo->setMaxVisibleItems(12);
    m_ModeCombo = makeCombo(this, "ModeCombo", tr("Display Mode"), {tr("Single Employee"), tr("Group of Employees")});
    m_ResourceCombo = makeCombo(this, "ResourceCombo", tr("Display Employee"), {});
    m_DaysCombo = makeCombo(this, "DaysCombo", tr("Visible Days"),
                          {tr("31 days"), tr("14 days"), tr("7 days"), tr("5 days"), tr("3 days"),
                           tr("2 days"), tr("1 day")});

    m_ResourceComboNum = new QListWidget(this);
    m_ResourceComboNum->setObjectName(QStringLiteral("ResourceComboNum"));
    m_ResourceComboNum->hide();

    auto* bar = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_GotoDatePicker, m_TimeIncCombo, m_ModeCombo, m_ResourceCombo, m_DaysCombo})
        bar->addWidget(w);
    bar->addStretch(1);

    m_PageControl5 = new QTabWidget(this);
    m_PageControl5->setObjectName(QStringLiteral("PageControl5"));
    m_tsDayView = new QWidget;
    m_tsDayView->setObjectName(QStringLiteral("tsDayView"));
    m_tsWeekView = new QWidget;
    m_tsWeekView->setObjectName(QStringLiteral("tsWeekView"));
    m_tsmonthview = new QWidget;
    m_tsmonthview->setObjectName(QStringLiteral("tsmonthview"));
    m_PageControl5->addTab(m_tsDayView, tr("Day View"));
    m_PageControl5->addTab(m_tsWeekView, tr("Week View"));
    m_PageControl5->addTab(m_tsmonthview, tr("Month View"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_PageControl5, 1);

    // Choices made by the user run the handlers; the program's own selections do not.
    connect(m_ResourceCombo, &QComboBox::activated, this, &TScheduleView::ResourceComboChange);
    connect(m_DaysCombo, &QComboBox::activated, this, &TScheduleView::DaysComboChange);
    connect(m_ModeCombo, &QComboBox::activated, this, &TScheduleView::ModeComboChange);
    connect(m_TimeIncCombo, &QComboBox::activated, this, &TScheduleView::TimeIncComboChange);
    connect(m_GotoDatePicker, &QDateEdit::dateChanged, this, &TScheduleView::GotoDatePickerChange);
}

void TScheduleView::ResourceComboChange()
{
    const QString name = m_ResourceCombo->currentText();
    m_JvTFDays1.LinearName = name;
    for (TGlanceViewState* v : {&m_JvTFWeeks1, &m_JvTFMonths1}) {
        v->SchedNames = QStringList{name};
        ++v->redraws;
    }
}

void TScheduleView::DaysComboChange()
{
    const int i = m_DaysCombo->currentIndex();
    if (i >= 0 && i < dayCounts().size())
        m_JvTFDays1.LinearDayCount = dayCounts()[i];
}

void TScheduleView::ModeComboChange()
{
    const bool group = m_ModeCombo->currentIndex() != 0;
    m_ResourceCombo->setVisible(!group);
    m_DaysCombo->setVisible(!group);
    if (group) {
        m_JvTFDays1.CompDate = m_GotoDatePicker->date();
        m_JvTFDays1.ActiveTemplate = TDayViewState::Template::agtComparative;
        m_JvTFDays1.grouping = TDayViewState::Grouping::grDate;
    } else {
        m_JvTFDays1.LinearStartDate = m_GotoDatePicker->date();
        m_JvTFDays1.ActiveTemplate = TDayViewState::Template::agtLinear;
        m_JvTFDays1.grouping = TDayViewState::Grouping::grResource;
    }
}

void TScheduleView::GotoDatePickerChange()
{
    const QDate d = m_GotoDatePicker->date();
    if (m_JvTFDays1.ActiveTemplate == TDayViewState::Template::agtLinear)
        m_JvTFDays1.LinearStartDate = d;
    else
        m_JvTFDays1.CompDate = d;
    m_JvTFWeeks1.DisplayDate = d;
    m_JvTFMonths1.DisplayDate = d;
}

void TScheduleView::TimeIncComboChange()
{
    const int i = m_TimeIncCombo->currentIndex();
    if (i >= 0 && i < timeIncrements().size())
        m_JvTFDays1.setGranularity(timeIncrements()[i]);
}

void TScheduleView::chooseInitial()
{
    m_PageControl5->setCurrentWidget(m_tsDayView);
    m_TimeIncCombo->setCurrentIndex(m_TimeIncCombo->findText(tr("30 mins")));
    m_ModeCombo->setCurrentIndex(m_ModeCombo->findText(tr("Single Employee")));
    m_DaysCombo->setCurrentIndex(m_DaysCombo->findText(tr("1 day")));
}

void TScheduleView::receiveScheduleNames(const QList<rw::ScheduleName>& names)
{
    for (const rw::ScheduleName& n : names) {
        m_ResourceCombo->addItem(n.name);
        // Only names read from the personnel table have an employee's key.
        if (n.personalUnique)
            m_ResourceComboNum->addItem(QString::number(*n.personalUnique));
        if (services().visibleResources)
            services().visibleResources->addSchedule(n.name);
        if (services().share)
            services().share->addSchedule(n.name);
    }
}

void TScheduleView::selectFirstNames()
{
    if (m_ResourceCombo->count() > 0)
        m_ResourceCombo->setCurrentIndex(0);
    TVisibleResources* visible = services().visibleResources;
    if (visible && visible->ResourcesCheckList()->count() > 0) {
        visible->setTicked(0, true);
        m_JvTFDays1.CompNames.append(visible->schedules().first());
    }
}

void TScheduleView::setUpViews()
{
    ResourceComboChange();
    DaysComboChange();
    ModeComboChange();
    {
        // The handler runs once, below, not also from the picker's own signal.
        const QSignalBlocker quiet(m_GotoDatePicker);
        m_GotoDatePicker->setDate(QDate::currentDate());
    }
    GotoDatePickerChange();
    TimeIncComboChange();
    m_JvTFDays1.GridStartTime = m_JvTFDays1.TimeBlockProps.DayStart;
}
