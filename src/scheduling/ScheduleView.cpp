/*
 * The schedule section: a two-row tool bar over three tabs holding a day view and week and month
 * views, all drawing on one schedule manager. Tool-bar choices, keys and view callbacks all come
 * back to the handlers here, which set the views and open the dialogs that the services hold. At
 * start-up, chooseInitial picks the combo entries, receiveScheduleNames fills the employee lists
 * and the dialogs' check lists, selectFirstNames selects the first names, and setUpViews applies
 * whatever the combos then hold. enter runs on each entry and reads the working hours. Deleting an
 * appointment removes its "appointment.DB" row and discards it from the manager in one
 * transaction.
 */
#include "scheduling/ScheduleView.h"

#include "database/Database.h"
#include "database/RTData.h"
#include "database/Table.h"
#include "platform/MessageService.h"
#include "scheduling/CalendarFileDialog.h"
#include "scheduling/ClashQuestion.h"
#include "scheduling/DaysView.h"
#include "scheduling/GlanceViews.h"
#include "scheduling/RepeatWeekDialog.h"
#include "scheduling/ScheduleDialogs.h"
#include "scheduling/ViewAccessibility.h"
#include "scheduling/core/ScheduleManager.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

using rw::sched::TJvTFAppt;
using rw::sched::TJvTFDays;

namespace {
// Builds a named combo whose tool tip and accessible name are the same hint, filled with the given
// entries.
QComboBox* makeCombo(QWidget* parent, const char* name, const QString& hint, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setToolTip(hint);
    rw::sched::announceByName(c); // before naming it, which makes its interface
    c->setAccessibleName(hint);
    c->addItems(items);
    return c;
}

// Builds a named push button whose tool tip and accessible name are the same hint, with
// auto-default turned off.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setAutoDefault(false);
    return b;
}
} // namespace

// Index-aligned with the entries of DaysCombo: index 2, "7 days", gives 7.
const QList<int>& TScheduleView::dayCounts()
{
    static const QList<int> days{31, 14, 7, 5, 3, 2, 1};
    return days;
}

// Index-aligned with the entries of TimeIncCombo: index 1, "30 mins", gives 30 minutes.
const QList<int>& TScheduleView::timeIncrements()
{
    static const QList<int> minutes{60, 30, 20, 15, 12, 10, 6, 5, 4, 3, 2, 1};
    return minutes;
}

TScheduleView::TScheduleView(const rw::Services& services, QWidget* parent) : rw::Section(services, parent)
{
    setObjectName(QStringLiteral("ScheduleView"));
    // The tool bar is built first, because the layout below finds it by its object name.
    buildToolBar();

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

    // All three views work from the same manager, so an appointment changed in one is the same
    // appointment in the others.
    m_JvTFDays1 = new TJvTFDays(manager(), m_tsDayView);
    m_JvTFWeeks1 = new rw::sched::TJvTFGlance(rw::sched::TJvTFGlance::Span::Week, manager(), m_tsWeekView);
    m_JvTFMonths1 = new rw::sched::TJvTFGlance(rw::sched::TJvTFGlance::Span::Month, manager(), m_tsmonthview);
    for (auto [page, view] : {std::pair<QWidget*, QWidget*>{m_tsDayView, m_JvTFDays1}, {m_tsWeekView, m_JvTFWeeks1},
                              {m_tsmonthview, m_JvTFMonths1}}) {
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(view);
    }
    m_JvTFDays1->OnDateChanging = [this](const QDate&) { JvTFDays1DateChanging(); };
    m_JvTFDays1->OnDateChanged = [this](const QDate&) { JvTFDays1DateChanged(); };
    m_JvTFDays1->OnGranularityChanged = [this](int) { JvTFDays1GranularityChanged(); };
    m_JvTFDays1->OnDblClick = [this] { JvTFDays1DblClick(); };
    m_JvTFDays1->OnOpenAppt = [this] { EditApptButtonClick(); };
    // A placement is accepted without asking when there is no data module. The null test must come
    // first, because dataFolder goes through services().data. Otherwise the clash check gets the
    // target schedules, the times and the moving appointment's ID.
    m_JvTFDays1->OnConfirmPlace = [this](const TJvTFAppt* appt, const QStringList& names, const QDateTime& start,
                                         const QDateTime& end) {
        return !this->services().data || rw::sched::clashesAccepted(dataFolder(), names, start, end, appt->ID());
    };
    // Both glance views open a visit in the appointment editor, and open a day in the day view.
    for (rw::sched::TJvTFGlance* glance : {m_JvTFWeeks1, m_JvTFMonths1}) {
        glance->OnOpenAppt = [this](TJvTFAppt* appt) { openFromGlance(appt); };
        glance->OnOpenDay = [this](const QDate& date) { openDay(date); };
    }
    m_calendarFile = new TCalendarFileDialog(services, this);
    // The editor takes a new appointment's cells from this day view's selection.
    if (services.apptEdit)
        services.apptEdit->setScheduleView(m_JvTFDays1);
    if (services.notices)
        connect(services.notices, &rw::ChangeNotices::scheduleRenamed, this, &TScheduleView::scheduleRenamed);
    if (services.visibleResources)
        services.visibleResources->setViews(m_JvTFDays1, m_JvTFWeeks1, m_JvTFMonths1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // findChild finds the bar that buildToolBar made as a child named "pnlScheduleTools". The tabs
    // get stretch 1, so they take all the spare height.
    layout->addWidget(findChild<QWidget*>(QStringLiteral("pnlScheduleTools")));
    layout->addWidget(m_PageControl5, 1);

    // In group mode the hints name these keys.
    auto* view = new QShortcut(QKeySequence(Qt::ShiftModifier | Qt::Key_Insert), this);
    // With this context, the key works only while focus is inside this section.
    view->setContext(Qt::WidgetWithChildrenShortcut);
    connect(view, &QShortcut::activated, this, [this] {
        // The button is visible only in group mode (see setGroupControlsVisible), so the key does
        // nothing in single-employee mode.
        if (m_ViewSchedsButton->isVisible())
            m_ViewSchedsButton->click();
    });
    auto* hide = new QShortcut(QKeySequence(Qt::ShiftModifier | Qt::Key_Delete), this);
    hide->setContext(Qt::WidgetWithChildrenShortcut);
    connect(hide, &QShortcut::activated, this, [this] {
        // Same group-mode test as above; here the handler is called directly rather than through
        // the button.
        if (m_HideSchedButton->isVisible())
            HideSchedButtonClick();
    });
    // The keys the buttons' hints name.
    addShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_N), m_NewApptButton);
    addShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_E), m_EditApptButton);
    addShortcut(QKeySequence(Qt::Key_Delete), m_DeleteApptButton);
    addShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_T), m_TodayButton);
}

// Clicking through the button runs the same slot as a mouse click. QAbstractButton::click does
// nothing while the button is disabled.
void TScheduleView::addShortcut(const QKeySequence& keys, QPushButton* button)
{
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
}

void TScheduleView::buildToolBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlScheduleTools"));
    m_PrevDateButton = makeButton(bar, "PrevDateButton", QStringLiteral("<"), tr("Previous Day"));
    m_GotoDatePicker = new QDateEdit(bar);
    m_GotoDatePicker->setObjectName(QStringLiteral("GotoDatePicker"));
    m_GotoDatePicker->setCalendarPopup(true);
    // The picker shows the locale's short date form; typed text is read back in the same form.
    m_GotoDatePicker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    m_GotoDatePicker->setToolTip(tr("Current Day"));
    m_GotoDatePicker->setAccessibleName(tr("Current Day"));
    // Typed dates are taken when the typing ends (Enter, or leaving the box), not at
    // every digit on the way.
    m_GotoDatePicker->setKeyboardTracking(false);
    m_NextDateButton = makeButton(bar, "NextDateButton", QStringLiteral(">"), tr("Next Day"));
    for (QPushButton* arrow : {m_PrevDateButton, m_NextDateButton})
        arrow->setFixedWidth(32);
    m_TodayButton = makeButton(bar, "TodayButton", tr("Today"), tr("Go to Today (<Ctrl> + T)"));
    // Beside the date, as narrow as its caption: the tool bar fits the main window at its smallest.
    m_TodayButton->setFixedWidth(m_TodayButton->fontMetrics().horizontalAdvance(m_TodayButton->text()) + 20);
    m_NewApptButton = makeButton(bar, "NewApptButton", tr("New"), tr("New Appointment (<Ctrl> + N)"));
    m_EditApptButton = makeButton(bar, "EditApptButton", tr("Edit"), tr("Edit Appointment (<Ctrl> + E)"));
    m_DeleteApptButton = makeButton(bar, "DeleteApptButton", tr("Delete"), tr("Delete Appointment (<Delete>)"));
    // Announced by what they do; their hints add the keys.
    m_TodayButton->setAccessibleName(tr("Go to Today"));
    m_NewApptButton->setAccessibleName(tr("New Appointment"));
    m_EditApptButton->setAccessibleName(tr("Edit Appointment"));
    m_DeleteApptButton->setAccessibleName(tr("Delete Appointment"));
    m_PrintButton = makeButton(bar, "PrintButton", tr("Print"), tr("Print"));
    m_RepeatWeekButton = makeButton(bar, "RepeatWeekButton", tr("Repeat Week"),
                                    tr("Repeat a week's visits in the following weeks"));
    m_CalendarFileButton = makeButton(bar, "CalendarFileButton", tr("Calendar File…"),
                                      tr("Save an employee's visits as a calendar file"));
    // The order must match timeIncrements(), because TimeIncComboChange maps the row number to
    // minutes.
    m_TimeIncCombo = makeCombo(bar, "TimeIncCombo", tr("Time Increments"),
                               {tr("60 mins"), tr("30 mins"), tr("20 mins"), tr("15 mins"), tr("12 mins"),
                                tr("10 mins"), tr("6 mins"), tr("5 mins"), tr("4 mins"), tr("3 mins"), tr("2 mins"),
                                tr("1 min")});
    // Twelve visible rows show every increment without a scroll bar.
    m_TimeIncCombo->setMaxVisibleItems(12);
    // Row 0 is single-employee mode, and any other row is group mode; the mode handlers test
    // currentIndex() != 0.
    m_ModeCombo = makeCombo(bar, "ModeCombo", tr("Display Mode"), {tr("Single Employee"), tr("Group of Employees")});
    m_ViewSchedsButton = makeButton(bar, "ViewSchedsButton", tr("Schedules"), tr("View Schedules (<Shift> + <Insert>)"));
    m_HideSchedButton = makeButton(bar, "HideSchedButton", tr("Hide"), tr("Hide Selected Schedule (<Shift> + <Delete>)"));
    m_ShareButton = makeButton(bar, "ShareButton", tr("Share"), tr("Share Appointment (<Ctrl> + Drag)"));
    // Starts empty; fillScheduleNames adds one entry per schedule name.
    m_ResourceCombo = makeCombo(bar, "ResourceCombo", tr("Display Employee"), {});
    m_ResourceCombo->setMinimumContentsLength(10);
    // The order must match dayCounts(), because DaysComboChange maps the row number to a day
    // count.
    m_DaysCombo = makeCombo(bar, "DaysCombo", tr("Visible Days"),
                            {tr("31 days"), tr("14 days"), tr("7 days"), tr("5 days"), tr("3 days"), tr("2 days"),
                             tr("1 day")});
    // A hidden list of employee keys as text, filled and cleared together with ResourceCombo.
    m_ResourceComboNum = new QListWidget(bar);
    m_ResourceComboNum->setObjectName(QStringLiteral("ResourceComboNum"));
    m_ResourceComboNum->hide();
    m_LMDButton1 = makeButton(bar, "LMDButton1", tr("HOME"), tr("click to close this section"));
    m_LMDButton1->setAccessibleName(tr("HOME"));

    // Two rows, so that the section fits the main window at its smallest.
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    auto* first = new QHBoxLayout;
    first->setSpacing(4);
    for (QWidget* w : std::initializer_list<QWidget*>{m_PrevDateButton, m_GotoDatePicker, m_NextDateButton,
                                                     m_TodayButton, m_NewApptButton, m_EditApptButton,
                                                     m_DeleteApptButton, m_PrintButton})
        first->addWidget(w);
    // The stretch pushes the HOME button to the right end of the first row.
    first->addStretch(1);
    first->addWidget(m_LMDButton1);
    auto* second = new QHBoxLayout;
    second->setSpacing(4);
    for (QWidget* w : std::initializer_list<QWidget*>{m_TimeIncCombo, m_ModeCombo, m_ViewSchedsButton, m_HideSchedButton,
                                                     m_ShareButton, m_ResourceCombo, m_DaysCombo, m_RepeatWeekButton,
                                                     m_CalendarFileButton})
        second->addWidget(w);
    second->addStretch(1);
    rows->addLayout(first);
    rows->addLayout(second);
    // The bar starts in the single-employee layout, matching the mode that chooseInitial picks.
    setGroupControlsVisible(false);

    // Choices made by the user run the handlers; the program's own selections do not.
    connect(m_ResourceCombo, &QComboBox::activated, this, &TScheduleView::ResourceComboChange);
    connect(m_DaysCombo, &QComboBox::activated, this, &TScheduleView::DaysComboChange);
    connect(m_ModeCombo, &QComboBox::activated, this, &TScheduleView::ModeComboChange);
    connect(m_TimeIncCombo, &QComboBox::activated, this, &TScheduleView::TimeIncComboChange);
    // With keyboard tracking off, dateChanged comes from programmatic setDate calls that change
    // the date and from typing once it ends. editingFinished also runs GotoDatePickerChange, so
    // one typed date can set the views twice to the same date.
    connect(m_GotoDatePicker, &QDateEdit::dateChanged, this, &TScheduleView::GotoDatePickerChange);
    connect(m_GotoDatePicker, &QDateEdit::editingFinished, this, &TScheduleView::GotoDatePickerUserInput);
    connect(m_PrevDateButton, &QPushButton::clicked, this, &TScheduleView::PrevDateButtonClick);
    connect(m_NextDateButton, &QPushButton::clicked, this, &TScheduleView::NextDateButtonClick);
    connect(m_HideSchedButton, &QPushButton::clicked, this, &TScheduleView::HideSchedButtonClick);
    connect(m_ViewSchedsButton, &QPushButton::clicked, this, &TScheduleView::ViewSchedsButtonClick);
    connect(m_ShareButton, &QPushButton::clicked, this, &TScheduleView::ShareButtonClick);
    connect(m_NewApptButton, &QPushButton::clicked, this, &TScheduleView::NewApptButtonClick);
    connect(m_EditApptButton, &QPushButton::clicked, this, &TScheduleView::EditApptButtonClick);
    connect(m_DeleteApptButton, &QPushButton::clicked, this, &TScheduleView::DeleteApptButtonClick);
    connect(m_RepeatWeekButton, &QPushButton::clicked, this, &TScheduleView::RepeatWeekButtonClick);
    connect(m_LMDButton1, &QPushButton::clicked, this, &TScheduleView::LMDButton1Click);
    connect(m_PrintButton, &QPushButton::clicked, this, &TScheduleView::PrintButtonClick);
    connect(m_CalendarFileButton, &QPushButton::clicked, this, &TScheduleView::CalendarFileButtonClick);
    connect(m_TodayButton, &QPushButton::clicked, this, &TScheduleView::TodayButtonClick);
}

rw::sched::TJvTFScheduleManager* TScheduleView::manager() const { return services().manager; }

// Expects services().data to be set.
QString TScheduleView::dataFolder() const { return services().data->TableAppoint()->databaseName(); }

// Exactly one group of controls is visible: the schedule buttons in group mode, or the employee
// and day-count combos in single mode.
void TScheduleView::setGroupControlsVisible(bool group)
{
    m_ViewSchedsButton->setVisible(group);
    m_HideSchedButton->setVisible(group);
    m_ShareButton->setVisible(group);
    m_ResourceCombo->setVisible(!group);
    m_DaysCombo->setVisible(!group);
}

QString TScheduleView::chosenEmployee() const { return m_ResourceCombo->currentText(); }

QDate TScheduleView::gotoDate() const { return m_GotoDatePicker->date(); }

// ---- start-up ------------------------------------------------------------------------

void TScheduleView::chooseInitial()
{
    // Entries are found by their translated caption. A caption that is not found gives index -1,
    // which leaves the combo with no current entry. Programmatic selection emits no activated, so
    // setUpViews applies these choices later.
    m_PageControl5->setCurrentWidget(m_tsDayView);
    m_TimeIncCombo->setCurrentIndex(m_TimeIncCombo->findText(tr("30 mins")));
    m_ModeCombo->setCurrentIndex(m_ModeCombo->findText(tr("Single Employee")));
    m_DaysCombo->setCurrentIndex(m_DaysCombo->findText(tr("1 day")));
}

void TScheduleView::receiveScheduleNames(const QList<rw::ScheduleName>& names) { fillScheduleNames(names); }

// Appends without clearing; updateScheduleNames clears first. Every name goes into the employee
// combo and into both dialogs' check lists. Only names with a key enter the map, and the first key
// wins: "A" with key 7 and then "A" with key 9 gives {A: 7}, while the combo lists "A" twice.
void TScheduleView::fillScheduleNames(const QList<rw::ScheduleName>& names)
{
    QHash<QString, int> numbers;
    for (const rw::ScheduleName& n : names) {
        m_ResourceCombo->addItem(n.name);
        // Only names read from the personnel table have an employee's key.
        if (n.personalUnique) {
            m_ResourceComboNum->addItem(QString::number(*n.personalUnique));
            // Two employees of one schedule name: the first keeps it.
            if (!numbers.contains(n.name))
                numbers.insert(n.name, *n.personalUnique);
        }
        if (services().visibleResources)
            services().visibleResources->addSchedule(n.name);
        if (services().share)
            services().share->addSchedule(n.name);
    }
    // The manager gets the name-to-key map built above.
    manager()->setEmployeeNumbers(numbers);
}

// The lists offer the employees as they now are; the one shown stays shown while it is
// still there.
void TScheduleView::updateScheduleNames(const QList<rw::ScheduleName>& names)
{
    // The name shown is remembered so that it can be found again in the refilled list.
    const QString shown = m_ResourceCombo->currentText();
    {
        // Blocks every combo signal while the list is emptied and refilled, so the intermediate
        // selections reach no one.
        const QSignalBlocker quiet(m_ResourceCombo);
        m_ResourceCombo->clear();
        m_ResourceComboNum->clear();
        if (services().visibleResources)
            services().visibleResources->clearSchedules();
        if (services().share)
            services().share->clearSchedules();
        fillScheduleNames(names);
        // findText gives -1 when the name is gone, and qMax turns that into the first entry; on an
        // empty list the combo then shows nothing.
        m_ResourceCombo->setCurrentIndex(qMax(0, m_ResourceCombo->findText(shown)));
    }
    // When the shown name changed, the views are set by hand, because the blocked rebuild and
    // programmatic selection run no handler.
    if (m_ResourceCombo->currentText() != shown)
        ResourceComboChange();
}

// An employee's links now carry their new schedule name: every view and list that
// named the old one names the new one.
void TScheduleView::scheduleRenamed(const QString& from, const QString& to)
{
    // The manager is renamed first, then every list the views hold.
    manager()->renameSchedule(from, to);
    // Replaces each old name and then drops duplicates: ["A", "B"] renamed from A to B becomes
    // ["B"].
    auto renamed = [&](QStringList names) {
        for (QString& n : names)
            if (n == from)
                n = to;
        names.removeDuplicates();
        return names;
    };
    for (int i = 0; i < m_ResourceCombo->count(); ++i)
        if (m_ResourceCombo->itemText(i) == from)
            m_ResourceCombo->setItemText(i, to);
    // The single-employee name is replaced only when it is the one renamed.
    if (m_JvTFDays1->LinearName() == from)
        m_JvTFDays1->setLinearName(to);
    if (m_JvTFDays1->CompNames().contains(from))
        m_JvTFDays1->setCompNames(renamed(m_JvTFDays1->CompNames()));
    for (rw::sched::TJvTFGlance* glance : {m_JvTFWeeks1, m_JvTFMonths1})
        if (glance->SchedNames().contains(from))
            glance->setSchedNames(renamed(glance->SchedNames()));
}

// The first employee is chosen, and the first visible schedule is ticked and appended to the day
// view's group names, so group mode opens with one column.
void TScheduleView::selectFirstNames()
{
    if (m_ResourceCombo->count() > 0)
        m_ResourceCombo->setCurrentIndex(0);
    TVisibleResources* visible = services().visibleResources;
    if (visible && visible->ResourcesCheckList()->count() > 0) {
        visible->setTicked(0, true);
        m_JvTFDays1->setCompNames(m_JvTFDays1->CompNames() << visible->schedules().first());
    }
}

// Each handler is called directly, because the combos' choices were made in code and emitted no
// activated signal.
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
    // This sets the day view and both glance views to today.
    GotoDatePickerChange();
    TimeIncComboChange();
    // The grid covers the whole day, so that no visit is out of reach; it opens on the
    // working day.
    m_JvTFDays1->setGridStartTime(QTime(0, 0));
    m_JvTFDays1->scrollToTime(m_JvTFDays1->DayStart());
}

// ---- entering and leaving --------------------------------------------------------------

bool TScheduleView::enter()
{
    // Runs on each entry: back to the day tab, and the working hours are read again. Start and end
    // stay at midnight when the settings are inactive, empty, invalid or fail to read.
    m_PageControl5->setCurrentWidget(m_tsDayView);
    // The agency's working hours set the day's start and its prime time. A settings
    // record being changed is read as it stands, not written by moving off it.
    QTime start(0, 0), end(0, 0);
    if (TRTData* data = services().data) {
        rw::Table* settings = data->TableSettings();
        try {
            if (settings->isActive()) {
                // first() is called only in Browse state; a record being edited or inserted is
                // read where it stands.
                if (settings->state() == rw::Dataset::State::Browse)
                    settings->first();
                if (!settings->isEmpty()) {
                    const QTime s = settings->field(QStringLiteral("StartTime")).asTime();
                    const QTime e = settings->field(QStringLiteral("EndTime")).asTime();
                    // Invalid or null times fall back to midnight: with 08:00 and 18:00 stored,
                    // the day starts and scrolls to 08:00, and prime time runs 08:00–18:00.
                    start = s.isValid() ? s : QTime(0, 0);
                    end = e.isValid() ? e : QTime(0, 0);
                }
            }
        } catch (const rw::DbError& e) {
            rw::Messages::error(e.text());
        }
    }
    m_JvTFDays1->setDayStart(start);
    m_JvTFDays1->setPrimeTime(start, end);
    m_JvTFDays1->scrollToTime(start);
    return true;
}

void TScheduleView::LMDButton1Click() { emit homeRequested(); }

// ---- the tool bar ------------------------------------------------------------------------

void TScheduleView::ModeComboChange()
{
    // Group mode: a comparative template grouped by date, on the picker's date. Single mode: a
    // linear template grouped by resource, starting on the picker's date.
    const bool group = m_ModeCombo->currentIndex() != 0;
    setGroupControlsVisible(group);
    if (group) {
        m_JvTFDays1->setCompDate(m_GotoDatePicker->date());
        m_JvTFDays1->setActiveTemplate(TJvTFDays::Template::agtComparative);
        m_JvTFDays1->setGrouping(TJvTFDays::Grouping::grDate);
    } else {
        m_JvTFDays1->setLinearStartDate(m_GotoDatePicker->date());
        m_JvTFDays1->setActiveTemplate(TJvTFDays::Template::agtLinear);
        m_JvTFDays1->setGrouping(TJvTFDays::Grouping::grResource);
    }
}

void TScheduleView::ResourceComboChange()
{
    // The same name goes to all three views; an empty combo gives an empty name.
    const QString name = m_ResourceCombo->currentText();
    m_JvTFDays1->setLinearName(name);
    m_JvTFWeeks1->setSchedNames({name});
    m_JvTFMonths1->setSchedNames({name});
}

void TScheduleView::DaysComboChange()
{
    // Index -1 (nothing chosen) or one past the list leaves the day count as it is; index 2 gives
    // 7 days.
    const int i = m_DaysCombo->currentIndex();
    if (i >= 0 && i < dayCounts().size())
        m_JvTFDays1->setLinearDayCount(dayCounts()[i]);
}

void TScheduleView::TimeIncComboChange()
{
    const int i = m_TimeIncCombo->currentIndex();
    if (i >= 0 && i < timeIncrements().size())
        m_JvTFDays1->setGranularity(timeIncrements()[i]);
}

// Maps the view's granularity back to a combo row: 15 minutes gives row 3. A value not in the
// list, such as 45, gives the last row, "1 min". Programmatic selection emits no activated, so
// TimeIncComboChange does not run again.
void TScheduleView::JvTFDays1GranularityChanged()
{
    const int i = int(timeIncrements().indexOf(m_JvTFDays1->Granularity()));
    m_TimeIncCombo->setCurrentIndex(i >= 0 && i < timeIncrements().size() - 1 ? i : int(timeIncrements().size()) - 1);
}

// The view's date-changed event puts the picker and the week and month views on the
// new date.
void TScheduleView::PrevDateButtonClick() { m_JvTFDays1->PrevDate(); }

void TScheduleView::NextDateButtonClick() { m_JvTFDays1->NextDate(); }

void TScheduleView::GotoDatePickerChange()
{
    // The picker's date is the one date that all three views follow.
    const QDate d = m_GotoDatePicker->date();
    m_JvTFDays1->setCurrentDate(d);
    m_JvTFWeeks1->setDisplayDate(d);
    m_JvTFMonths1->setDisplayDate(d);
}

// Typed text is taken by the picker in the locale's short date form; then the view goes
// there.
void TScheduleView::GotoDatePickerUserInput()
{
    // Makes the picker parse its text now, before the views take its date.
    m_GotoDatePicker->interpretText();
    GotoDatePickerChange();
}

// The manager posts every appointment before the day view moves off its date.
void TScheduleView::JvTFDays1DateChanging() { manager()->PostAllAppts(); }

void TScheduleView::JvTFDays1DateChanged()
{
    // Setting the picker runs the go-to-date step, which finds the view already there.
    m_GotoDatePicker->setDate(m_JvTFDays1->currentDate());
    // The glance views are set here as well, because setDate emits nothing when the picker already
    // shows the date.
    m_JvTFWeeks1->setDisplayDate(m_GotoDatePicker->date());
    m_JvTFMonths1->setDisplayDate(m_GotoDatePicker->date());
}

void TScheduleView::HideSchedButtonClick()
{
    // Hiding needs selected columns to know which schedules to drop.
    if (!m_JvTFDays1->HasSelection()) {
        rw::Messages::information(tr("Please select a schedule to hide."));
        return;
    }
    QStringList hidden;
    // Collects the schedule name of every selected column; selecting columns 1 to 2 gives two
    // names.
    for (int c = m_JvTFDays1->SelStartCol(); c <= m_JvTFDays1->SelEndCol(); ++c)
        hidden << m_JvTFDays1->colSchedName(c);
    QStringList names = m_JvTFDays1->CompNames();
    // removeAll drops every occurrence of each selected name from the group names.
    for (const QString& n : std::as_const(hidden))
        names.removeAll(n);
    m_JvTFDays1->setCompNames(names);
}

// ---- appointments ----------------------------------------------------------------------------

void TScheduleView::NewApptButtonClick()
{
    // A null appointment makes the editor set up a new one.
    if (TApptEdit* edit = services().apptEdit)
        edit->openFor(nullptr);
}

// The appointment selected in the view on show.
TJvTFAppt* TScheduleView::selectedAppt() const
{
    // Chooses the appointment by the tab on show, so a selection in a hidden view is ignored.
    if (m_PageControl5->currentWidget() == m_tsWeekView)
        return m_JvTFWeeks1->selectedAppt();
    if (m_PageControl5->currentWidget() == m_tsmonthview)
        return m_JvTFMonths1->selectedAppt();
    return m_JvTFDays1->SelAppt();
}

void TScheduleView::EditApptButtonClick()
{
    TJvTFAppt* appt = selectedAppt();
    if (!appt) {
        rw::Messages::information(tr("Please select an appointment to edit."));
        return;
    }
    if (TApptEdit* edit = services().apptEdit)
        edit->openFor(appt);
}

// A double-click on an appointment edits it. A double-click on empty selected cells makes a new
// appointment, which takes those cells through the editor's day view.
void TScheduleView::JvTFDays1DblClick()
{
    if (!m_JvTFDays1->HasSelection())
        return;
    if (m_JvTFDays1->SelAppt())
        EditApptButtonClick();
    else
        NewApptButtonClick();
}

void TScheduleView::ShareButtonClick()
{
    // Sharing works only from the day view's selection, whatever tab is on show.
    TJvTFAppt* appt = m_JvTFDays1->SelAppt();
    if (!appt) {
        rw::Messages::information(tr("Please select an appointment."));
        return;
    }
    if (TShare* share = services().share)
        share->openFor(appt);
}

void TScheduleView::ViewSchedsButtonClick()
{
    if (TVisibleResources* visible = services().visibleResources)
        visible->openDialog();
}

void TScheduleView::DeleteApptButtonClick()
{
    TJvTFAppt* appt = selectedAppt();
    if (!appt) {
        rw::Messages::information(tr("Please select an appointment to delete."));
        return;
    }
    // The ID is read now, before the appointment can be discarded below.
    const QString id = appt->ID();
    if (appt->IsShared()) {
        rw::ShownMessage question;
        question.type = rw::MsgType::Confirmation;
        question.text = tr("This appointment is shared with other schedules.") + QLatin1Char('\n') +
                        tr("Do you want to delete the appointment from all schedules?") + QStringLiteral("\n\n") +
                        tr("Choose 'No' to delete the appointment from the selected schedule only.") +
                        QLatin1Char('\n') + tr("Choose 'All' to delete the appointment from all schedules.");
        // Escape, or the box closed, leaves everything as it was: only No and All act.
        question.buttons = {rw::MsgButton::No, rw::MsgButton::All, rw::MsgButton::Cancel};
        question.defaultButton = rw::MsgButton::Cancel;
        const rw::MsgButton answer = rw::Messages::ask(question);
        // Cancel, Escape and a closed box all return here without changing anything.
        if (answer != rw::MsgButton::No && answer != rw::MsgButton::All)
            return;
        if (answer == rw::MsgButton::No) {
            // The selected schedule is the day view's: the week and month views select none.
            const bool dayView = m_PageControl5->currentWidget() == m_tsDayView;
            // Column -1 when the day view is not on show or has no selection.
            const int col = dayView && m_JvTFDays1->HasSelection() ? m_JvTFDays1->SelStartCol() : -1;
            if (col < 0 || !m_JvTFDays1->colSchedule(col)) {
                rw::Messages::information(tr("No schedule is selected.") + QLatin1Char('\n') +
                                          tr("Could not remove appointment from schedule."));
                return;
            }
            // The state before removal lets the manager restore the appointment when the database
            // refuses the change.
            const rw::sched::ApptState before = appt->state();
            try {
                // Removes only this column's schedule; the appointment stays on the others.
                appt->RemoveScheduleName(m_JvTFDays1->colSchedName(col));
            } catch (const rw::DbError& e) {
                manager()->restore(appt, before);
                rw::Messages::error(e.text());
            }
            return;
        }
    }
    // The confirmation defaults to No.
    if (!rw::Messages::confirm(tr("Are you sure you want to delete the selected appointment?"), rw::MsgButton::No))
        return;
    // The appointment's own rows and its "appointment.DB" row go together or not at all.
    // The row goes first, so that a failure leaves the appointment in the views as it is
    // in the tables.
    bool rowFound = false;
    try {
        TRTData* data = services().data;
        rw::Table* rows = data->TableAppoint();
        // The transaction covers the appointment table's database; an exception before commit
        // skips it.
        rw::Transaction transaction(rows->databaseName());
        rows->open();
        // The guard closes the table on every way out, thrown errors included.
        auto closeRows = qScopeGuard([rows] { rows->close(); });
        // Locates the row by ApptID. When no row is found, nothing is removed, but the appointment
        // is still discarded and committed, and the error is reported after.
        rowFound = rows->locate(QStringLiteral("ApptID"), id);
        if (rowFound)
            rows->remove();
        manager()->DiscardAppt(appt);
        transaction.commit();
    } catch (const rw::DbError& e) {
        rw::Messages::error(tr("The appointment was not deleted: %1").arg(e.text()));
        return;
    }
    if (!rowFound)
        rw::Messages::error(tr("Unable to delete from appointment db"));
}

// The carer shown, or every carer of the group, from the week the day view is in.
void TScheduleView::RepeatWeekButtonClick()
{
    // Group mode repeats every group column's carer; single mode repeats the employee shown. An
    // empty list or an empty first name stops before the dialog opens.
    const bool group = m_ModeCombo->currentIndex() != 0;
    const QStringList names = group ? m_JvTFDays1->CompNames() : QStringList{m_ResourceCombo->currentText()};
    if (names.isEmpty() || names.first().isEmpty()) {
        rw::Messages::information(tr("Choose the carers whose week is to be repeated."));
        return;
    }
    // Every appointment is posted before the dialog opens with the appointment table's database
    // and the day view's date.
    manager()->PostAllAppts();
    TRepeatWeek dialog(services().data->TableAppoint()->databaseName(), manager(), names, m_JvTFDays1->currentDate(),
                       this);
    // Runs modally; the dialog is destroyed when this handler returns.
    dialog.exec();
}

void TScheduleView::TodayButtonClick() { setGotoDate(QDate::currentDate()); }

// A visit double-clicked (or opened with Enter) in the week or month view.
void TScheduleView::openFromGlance(TJvTFAppt* appt)
{
    if (TApptEdit* edit = services().apptEdit)
        edit->openFor(appt);
}

// "+N more" of a day: that day in the day view.
void TScheduleView::openDay(const QDate& date)
{
    // Switches to the day tab first, so the date and focus land on a visible view.
    m_PageControl5->setCurrentWidget(m_tsDayView);
    setGotoDate(date);
    m_JvTFDays1->setFocus(Qt::OtherFocusReason);
}

// ---- printing ------------------------------------------------------------------------------

void TScheduleView::setGotoDate(const QDate& date)
{
    {
        // The go-to-date step runs once, below, also when the picker already shows the date.
        const QSignalBlocker quiet(m_GotoDatePicker);
        // If the picker already shows the date, setDate emits nothing, hence the explicit call
        // below. If it does not, the blocker stops a second run.
        m_GotoDatePicker->setDate(date);
    }
    GotoDatePickerChange();
}

void TScheduleView::PrintButtonClick()
{
    // Asks first; printing then goes through the services' printDays callback, and nothing happens
    // when no callback is set.
    if (!rw::Messages::confirm(tr("Print out the current schedule: Are you sure?")))
        return;
    if (services().printDays)
        services().printDays(*m_JvTFDays1);
}

// ---- calendar file -------------------------------------------------------------------------

void TScheduleView::CalendarFileButtonClick()
{
    // The dialog offers every employee in the combo, preselecting the one shown and the picker's
    // date.
    QStringList names;
    for (int i = 0; i < m_ResourceCombo->count(); ++i)
        names << m_ResourceCombo->itemText(i);
    m_calendarFile->openFor(names, chosenEmployee(), gotoDate());
}
