/*
 * Builds the Scheduling section: it takes the controls made by the form, puts a day view and two
 * glance views (week and month) over the one schedule manager, and wires the tool bar, the keys
 * and the views' callbacks to the handlers below. The combos are read by index through dayCounts
 * and timeIncrements, and setUpViews applies what chooseInitial and the name lists selected by
 * running the handlers once. Notices from other desks gather the touched schedule names, and a
 * single-shot timer reloads them once no editor, question or pending clash re-ask holds a visit.
 * m_askingAgain counts the queued clash re-asks that the reload waits for.
 */
#include "scheduling/SchedulingSection.h"

#include "database/Database.h"
#include "database/DataModule.h"
#include "database/ServerNotices.h"
#include "database/Table.h"
#include "platform/Faults.h"
#include "platform/MessageService.h"
#include "scheduling/CalendarFileDialog.h"
#include "scheduling/ClashQuestion.h"
#include "scheduling/DayView.h"
#include "scheduling/GlanceView.h"
#include "scheduling/RepeatWeekDialog.h"
#include "scheduling/ScheduleDialogs.h"
#include "scheduling/ViewAccessibility.h"
#include "scheduling/core/Log.h"
#include "scheduling/core/ScheduleManager.h"
#include "scheduling/core/VisitNotices.h"
#include "ui_SchedulingSection.h"

#include <QApplication>
#include <QTimer>

#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QShortcut>
#include <QTabWidget>

namespace rw {

using rw::sched::Appointment;
using rw::sched::DayView;

// Indexed like DaysCombo's entries, so onDaysChanged reads the count by index; chooseInitial looks
// up 1, which is index 6.
const QList<int>& SchedulingSection::dayCounts()
{
    static const QList<int> days{31, 14, 7, 5, 3, 2, 1};
    return days;
}

// Minutes per grid row, indexed like TimeIncCombo; each value divides 60, and 30 (index 1) is the
// one chosen at start.
const QList<int>& SchedulingSection::timeIncrements()
{
    static const QList<int> minutes{60, 30, 20, 15, 12, 10, 6, 5, 4, 3, 2, 1};
    return minutes;
}

// Order matters: the controls are taken before the views are made on their pages, and the views
// exist before the callbacks, dialogs and tool bar handlers that use them are connected.
SchedulingSection::SchedulingSection(const SchedulingServices& services, QWidget* parent)
    : rw::Section(parent), m_services(services)
{
    // The form object is local; only the widget pointers are kept, and the widgets belong to this
    // widget's child tree.
    Ui::SchedulingSection ui;
    ui.setupUi(this);
    takeControls(ui);
    setUpToolBar();

    // manager() reads services(), which the initializer list has already set.
    m_dayView = new DayView(manager(), m_dayPage);
    m_weekView = new rw::sched::GlanceView(rw::sched::GlanceView::Span::Week, manager(), m_weekPage);
    m_monthView = new rw::sched::GlanceView(rw::sched::GlanceView::Span::Month, manager(), m_monthPage);
    ui.dayViewLayout->addWidget(m_dayView);
    ui.weekViewLayout->addWidget(m_weekView);
    ui.monthViewLayout->addWidget(m_monthView);
    connectViews();
    m_calendarFile = new CalendarFileDialog(services.data, services.workingFolder, this);
    // Each optional service is checked for null before it is given the views.
    if (services.appointmentEditor)
        services.appointmentEditor->setScheduleView(m_dayView);
    if (services.notices)
        connect(services.notices, &rw::ChangeNotices::scheduleRenamed, this, &SchedulingSection::scheduleRenamed);
    if (services.visibleResources)
        services.visibleResources->setViews(m_dayView, m_weekView, m_monthView);

    connectToolBar();
    addShortcuts();
    // Starts in the single-employee layout, matching ModeCombo index 0.
    setGroupControlsVisible(false);
}

// Only copies pointers; the section keeps no other hold on the form.
void SchedulingSection::takeControls(const Ui::SchedulingSection& ui)
{
    m_viewPages = ui.PageControl5;
    m_dayPage = ui.tsDayView;
    m_weekPage = ui.tsWeekView;
    m_monthPage = ui.tsmonthview;
    m_prevDateButton = ui.PrevDateButton;
    m_gotoDatePicker = ui.GotoDatePicker;
    m_nextDateButton = ui.NextDateButton;
    m_todayButton = ui.TodayButton;
    m_newAppointmentButton = ui.NewApptButton;
    m_editAppointmentButton = ui.EditApptButton;
    m_deleteAppointmentButton = ui.DeleteApptButton;
    m_printButton = ui.PrintButton;
    m_homeButton = ui.LMDButton1;
    m_timeIncrementCombo = ui.TimeIncCombo;
    m_modeCombo = ui.ModeCombo;
    m_viewSchedulesButton = ui.ViewSchedsButton;
    m_hideScheduleButton = ui.HideSchedButton;
    m_shareButton = ui.ShareButton;
    m_resourceCombo = ui.ResourceCombo;
    m_daysCombo = ui.DaysCombo;
    m_repeatWeekButton = ui.RepeatWeekButton;
    m_calendarFileButton = ui.CalendarFileButton;
    m_resourceNumbers = ui.ResourceComboNum;
}

// What the form cannot say: the user's own date format, the width of a caption, and how
// the lists are announced.
void SchedulingSection::setUpToolBar()
{
    // The default locale's short form, which is also the form onGotoDateTyped reads typed text
    // back in.
    m_gotoDatePicker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    // Beside the date, as narrow as its caption: the tool bar fits the main window at its smallest.
    m_todayButton->setFixedWidth(m_todayButton->fontMetrics().horizontalAdvance(m_todayButton->text()) + 20);
    // Each of the four lists is set up by announceByName.
    for (QComboBox* list : {m_timeIncrementCombo, m_modeCombo, m_resourceCombo, m_daysCombo})
        rw::sched::announceByName(list);
}

// The views call these function members; each forwards to a section handler, so the views need no
// link back to the section.
void SchedulingSection::connectViews()
{
    m_dayView->onDateChanging = [this](const QDate&) { onDayViewDateChanging(); };
    m_dayView->onDateChanged = [this](const QDate&) { onDayViewDateChanged(); };
    m_dayView->onGranularityChanged = [this](int) { onDayViewGranularityChanged(); };
    m_dayView->onDoubleClick = [this] { onDayViewDoubleClicked(); };
    m_dayView->onOpenAppt = [this] { onEditAppointmentClicked(); };
    m_dayView->onConfirmPlace = [this](const Appointment* appt, const QStringList& names, const QDateTime& start,
                                       const QDateTime& end) {
        // With no data module, every placement is accepted without a clash check; otherwise
        // clashesAccepted decides, given the names, times and the visit's own id.
        return !this->services().data ||
               rw::sched::clashesAccepted(dataFolder(), names, start, end, appt->id(), manager());
    };
    // The counter is raised before queuing, so readOtherDesksChanges holds back while a re-ask is
    // pending; askAgainAfterClash lowers it when it runs.
    m_dayView->onClashAppeared = [this](const QString& apptId) {
        // Out of the view's own step, which may still hold the visit.
        ++m_askingAgain;
        // Queued, the re-ask runs only after the view's current step has returned to the event
        // loop.
        QMetaObject::invokeMethod(this, [this, apptId] { askAgainAfterClash(apptId); }, Qt::QueuedConnection);
    };
    // The week and month views share one set of handlers.
    for (rw::sched::GlanceView* glance : {m_weekView, m_monthView}) {
        glance->onOpenAppt = [this](Appointment* appt) { openFromGlance(appt); };
        glance->onOpenDay = [this](const QDate& date) { openDay(date); };
    }
}

void SchedulingSection::addShortcuts()
{
    // In group mode the hints name these keys.
    auto* view = new QShortcut(QKeySequence(Qt::ShiftModifier | Qt::Key_Insert), this);
    // With this context the keys act only while focus is inside the section, so other sections
    // keep their own use of them.
    view->setContext(Qt::WidgetWithChildrenShortcut);
    connect(view, &QShortcut::activated, this, [this] {
        // The button is hidden in single-employee mode, so the key does nothing there.
        if (m_viewSchedulesButton->isVisible())
            m_viewSchedulesButton->click();
    });
    auto* hide = new QShortcut(QKeySequence(Qt::ShiftModifier | Qt::Key_Delete), this);
    hide->setContext(Qt::WidgetWithChildrenShortcut);
    connect(hide, &QShortcut::activated, this, [this] {
        // Calls the handler directly once the visibility check has passed.
        if (m_hideScheduleButton->isVisible())
            onHideScheduleClicked();
    });
    // The keys the buttons' hints name.
    addShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_N), m_newAppointmentButton);
    addShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_E), m_editAppointmentButton);
    addShortcut(QKeySequence(Qt::Key_Delete), m_deleteAppointmentButton);
    addShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_T), m_todayButton);
}

// click() on a disabled button does nothing, so each key follows its button's enabled state.
void SchedulingSection::addShortcut(const QKeySequence& keys, QPushButton* button)
{
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
}

void SchedulingSection::connectToolBar()
{
    // Choices made by the user run the handlers; the program's own selections do not.
    connect(m_resourceCombo, &QComboBox::activated, this, &SchedulingSection::onResourceChanged);
    connect(m_daysCombo, &QComboBox::activated, this, &SchedulingSection::onDaysChanged);
    connect(m_modeCombo, &QComboBox::activated, this, &SchedulingSection::onModeChanged);
    connect(m_timeIncrementCombo, &QComboBox::activated, this, &SchedulingSection::onTimeIncrementChanged);
    // dateChanged fires for the program's setDate calls too; setGotoDate and setUpViews block it
    // to run the step only once.
    connect(m_gotoDatePicker, &QDateEdit::dateChanged, this, &SchedulingSection::onGotoDateChanged);
    // editingFinished covers text typed into the picker, which onGotoDateTyped commits.
    connect(m_gotoDatePicker, &QDateEdit::editingFinished, this, &SchedulingSection::onGotoDateTyped);
    connect(m_prevDateButton, &QPushButton::clicked, this, &SchedulingSection::onPrevDateClicked);
    connect(m_nextDateButton, &QPushButton::clicked, this, &SchedulingSection::onNextDateClicked);
    connect(m_hideScheduleButton, &QPushButton::clicked, this, &SchedulingSection::onHideScheduleClicked);
    connect(m_viewSchedulesButton, &QPushButton::clicked, this, &SchedulingSection::onViewSchedulesClicked);
    connect(m_shareButton, &QPushButton::clicked, this, &SchedulingSection::onShareClicked);
    connect(m_newAppointmentButton, &QPushButton::clicked, this, &SchedulingSection::onNewAppointmentClicked);
    connect(m_editAppointmentButton, &QPushButton::clicked, this, &SchedulingSection::onEditAppointmentClicked);
    connect(m_deleteAppointmentButton, &QPushButton::clicked, this, &SchedulingSection::onDeleteAppointmentClicked);
    connect(m_repeatWeekButton, &QPushButton::clicked, this, &SchedulingSection::onRepeatWeekClicked);
    connect(m_homeButton, &QPushButton::clicked, this, &SchedulingSection::onHomeClicked);
    connect(m_printButton, &QPushButton::clicked, this, &SchedulingSection::onPrintClicked);
    connect(m_calendarFileButton, &QPushButton::clicked, this, &SchedulingSection::onCalendarFileClicked);
    connect(m_todayButton, &QPushButton::clicked, this, &SchedulingSection::onTodayClicked);
}

rw::sched::ScheduleManager* SchedulingSection::manager() const { return services().manager; }

rw::SectionPlace SchedulingSection::place() const
{
    return {QStringLiteral("tsSchedule"), tr("Scheduling"), 2, QStringLiteral("btnSchedule"), tr("Scheduler"),
            tr("click to see scheduler"), rw::SectionPlace::Colour::Green, 0, 0};
}

// Dereferences services().data, so it needs the data module to be set.
QString SchedulingSection::dataFolder() const { return services().data->appointmentTable()->databaseName(); }

// The two layouts are opposites: group mode shows the view, hide and share buttons; single mode
// shows the employee and day-count lists.
void SchedulingSection::setGroupControlsVisible(bool group)
{
    m_viewSchedulesButton->setVisible(group);
    m_hideScheduleButton->setVisible(group);
    m_shareButton->setVisible(group);
    m_resourceCombo->setVisible(!group);
    m_daysCombo->setVisible(!group);
}

QString SchedulingSection::chosenEmployee() const { return m_resourceCombo->currentText(); }

QDate SchedulingSection::gotoDate() const { return m_gotoDatePicker->date(); }

// ---- start-up ------------------------------------------------------------------------

void SchedulingSection::chooseInitial()
{
    // setCurrentIndex does not emit activated, so none of the handlers run here; setUpViews
    // applies these choices later.
    m_viewPages->setCurrentWidget(m_dayPage);
    // indexOf(30) gives 1; a missing value would give -1 and leave the combo with no selection.
    m_timeIncrementCombo->setCurrentIndex(int(timeIncrements().indexOf(30)));
    m_modeCombo->setCurrentIndex(0); // a single employee
    // indexOf(1) gives 6, the last entry: one day.
    m_daysCombo->setCurrentIndex(int(dayCounts().indexOf(1)));
}

void SchedulingSection::receiveScheduleNames(const QList<rw::ScheduleName>& names) { fillScheduleNames(names); }

// Appends without clearing; updateScheduleNames clears first. m_resourceNumbers gets a row only
// for names with a key, so its rows need not line up with the combo's: A(5), B(no key), C(7) give
// combo A, B, C and numbers 5, 7.
void SchedulingSection::fillScheduleNames(const QList<rw::ScheduleName>& names)
{
    QHash<QString, int> numbers;
    for (const rw::ScheduleName& n : names) {
        m_resourceCombo->addItem(n.name);
        // Only names read from the personnel table have an employee's key.
        if (n.personalUnique) {
            m_resourceNumbers->addItem(QString::number(*n.personalUnique));
            // Two employees of one schedule name: the first keeps it.
            if (!numbers.contains(n.name))
                numbers.insert(n.name, *n.personalUnique);
        }
        if (services().visibleResources)
            services().visibleResources->addSchedule(n.name);
        if (services().share)
            services().share->addSchedule(n.name);
    }
    // The manager's map is replaced by the one built from this list alone.
    manager()->setEmployeeNumbers(numbers);
}

// The lists offer the employees as they now are; the one shown stays shown while it is
// still there.
void SchedulingSection::updateScheduleNames(const QList<rw::ScheduleName>& names)
{
    // Kept before the clear, to find the same employee in the new list.
    const QString shown = m_resourceCombo->currentText();
    {
        // Blocks the combo's signals while it is emptied and refilled, so no intermediate
        // selection is reported.
        const QSignalBlocker quiet(m_resourceCombo);
        m_resourceCombo->clear();
        m_resourceNumbers->clear();
        if (services().visibleResources)
            services().visibleResources->clearSchedules();
        if (services().share)
            services().share->clearSchedules();
        fillScheduleNames(names);
        // findText gives -1 when the employee is gone, so the first entry is taken; on an empty
        // list the combo ends with no selection and empty text.
        m_resourceCombo->setCurrentIndex(qMax(0, m_resourceCombo->findText(shown)));
    }
    // The handler runs only when the shown employee changed, e.g. removed and replaced by the
    // first entry, so the views follow.
    if (m_resourceCombo->currentText() != shown)
        onResourceChanged();
}

// An employee's links now carry their new schedule name: every view and list that
// named the old one names the new one.
void SchedulingSection::scheduleRenamed(const QString& from, const QString& to)
{
    // The manager is renamed first, so the views reloading under the new name find it.
    manager()->renameSchedule(from, to);
    // Works on a copy; removeDuplicates covers a new name already present: [A, B] with A renamed
    // to B gives [B].
    auto renamed = [&](QStringList names) {
        for (QString& n : names)
            if (n == from)
                n = to;
        names.removeDuplicates();
        return names;
    };
    // Only the texts change; m_resourceNumbers holds keys, not names, and stays as it is.
    for (int i = 0; i < m_resourceCombo->count(); ++i)
        if (m_resourceCombo->itemText(i) == from)
            m_resourceCombo->setItemText(i, to);
    if (m_dayView->linearName() == from)
        m_dayView->setLinearName(to);
    if (m_dayView->compNames().contains(from))
        m_dayView->setCompNames(renamed(m_dayView->compNames()));
    for (rw::sched::GlanceView* glance : {m_weekView, m_monthView})
        if (glance->scheduleNames().contains(from))
            glance->setScheduleNames(renamed(glance->scheduleNames()));
}

// Selects without running handlers; setUpViews later applies the selection.
void SchedulingSection::selectFirstNames()
{
    if (m_resourceCombo->count() > 0)
        m_resourceCombo->setCurrentIndex(0);
    VisibleSchedulesDialog* visible = services().visibleResources;
    // The count check keeps schedules().first() from running on an empty list.
    if (visible && visible->checkList()->count() > 0) {
        visible->setTicked(0, true);
        // compNames() returns a copy; the first visible schedule is appended and set back.
        m_dayView->setCompNames(m_dayView->compNames() << visible->schedules().first());
    }
}

// Runs the handlers in this order to put the views on the combos' choices; onModeChanged reads the
// picker before it is set to today, and onGotoDateChanged then moves the day view to today.
void SchedulingSection::setUpViews()
{
    onResourceChanged();
    onDaysChanged();
    onModeChanged();
    {
        // The handler runs once, below, not also from the picker's own signal.
        const QSignalBlocker quiet(m_gotoDatePicker);
        m_gotoDatePicker->setDate(QDate::currentDate());
    }
    onGotoDateChanged();
    onTimeIncrementChanged();
    // The grid covers the whole day, so that no visit is out of reach; it opens on the
    // working day.
    m_dayView->setGridStartTime(QTime(0, 0));
    m_dayView->scrollToTime(m_dayView->dayStart());
    listenToOtherDesks();
}

// ---- other desks -----------------------------------------------------------------------

void SchedulingSection::listenToOtherDesks()
{
    // Without a data module there is no database to listen on.
    if (!services().data)
        return;
    // The listener and timer are made once; later calls only listen again.
    if (!m_otherDesks) {
        m_otherDesks = new rw::NoticeListener(dataFolder(), rw::sched::visitsChannel(), this);
        connect(m_otherDesks, &rw::NoticeListener::received, this, &SchedulingSection::otherDeskSaved);
        // Single-shot, so many notices in a row lead to one reload.
        m_readChanges = new QTimer(this);
        m_readChanges->setSingleShot(true);
        connect(m_readChanges, &QTimer::timeout, this, &SchedulingSection::readOtherDesksChanges);
    }
    try {
        // listen can throw DbError; the section carries on without notices.
        m_otherDesks->listen();
    } catch (const rw::DbError& e) {
        // The views still work; they show other desks' visits when next read.
        qCWarning(rw::lcScheduling).noquote() << "other desks' changes will not be heard:" << e.text();
    }
}

// A payload that names schedules adds them to the pending list; one that cannot be read marks
// every loaded schedule for reload.
void SchedulingSection::otherDeskSaved(const QString& payload)
{
    if (const std::optional<QStringList> names = rw::sched::touchedSchedules(payload))
        m_touchedElsewhere << *names;
    else
        m_allTouchedElsewhere = true;
    // Starting only when idle gathers notices: two notices for A and B before the timer fires give
    // one reload of [A, B].
    if (!m_readChanges->isActive())
        m_readChanges->start(0);
}

void SchedulingSection::askAgainAfterClash(const QString& apptId)
{
    // Lowers the counter on every exit; the throw path raises it again first, so it stays above
    // zero until the last re-ask ends.
    auto asked = qScopeGuard([this] { --m_askingAgain; });
    Appointment* a = manager()->findAppt(apptId);
    // The visit is gone or already saved: there is nothing left to ask.
    if (!a || !a->modified())
        return;
    try {
        // Accepted, the visit is posted; another clash re-queues; any other failure is shown and
        // falls through to the reload.
        if (rw::sched::clashesAcceptedAgain(dataFolder(), a->scheduleNames(), a->start(), a->end(), apptId, manager())) {
            manager()->postAppointmentIfModified(a);
            return;
        }
    } catch (const rw::sched::ClashAppeared&) {
        // Yet another desk in between: asked again.
        ++m_askingAgain;
        QMetaObject::invokeMethod(this, [this, apptId] { askAgainAfterClash(apptId); }, Qt::QueuedConnection);
        return;
    } catch (const std::exception& e) {
        rw::showFailure(rw::lcScheduling(), e);
    }
    // Not saved: every view shows what the tables hold (a visit typed here and never
    // saved goes without a trace).
    try {
        // Reloads every loaded schedule, which drops the unsaved edit from the views.
        manager()->reloadSchedules(manager()->loadedNames());
    } catch (const std::exception& e) {
        rw::showFailure(rw::lcScheduling(), e);
    }
}

void SchedulingSection::readOtherDesksChanges()
{
    // An open editor, question or in-place edit holds a visit: its schedules are read
    // again once it is done.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || m_dayView->editingInPlace() ||
        m_askingAgain > 0) {
        // Tries again every 200 ms while busy; notices arriving meanwhile keep adding names.
        m_readChanges->start(200);
        return;
    }
    // The pending list is emptied as it is taken, so notices arriving during the reload start a
    // new batch.
    QStringList names = std::exchange(m_touchedElsewhere, {});
    // The all-schedules mark wins over the names collected.
    if (std::exchange(m_allTouchedElsewhere, false))
        names = manager()->loadedNames();
    names.removeDuplicates();
    try {
        manager()->reloadSchedules(names);
    } catch (const std::exception& e) {
        rw::showFailure(rw::lcScheduling(), e);
    }
}

// ---- entering and leaving --------------------------------------------------------------

bool SchedulingSection::enter()
{
    // Entering always shows the day view and always succeeds.
    m_viewPages->setCurrentWidget(m_dayPage);
    // The agency's working hours set the day's start and its prime time. A settings
    // record being changed is read as it stands, not written by moving off it.
    QTime start(0, 0), end(0, 0);
    if (DataModule* data = services().data) {
        rw::Table* settings = data->settingsTable();
        try {
            if (settings->isActive()) {
                if (settings->state() == rw::Dataset::State::Browse)
                    settings->first();
                if (!settings->isEmpty()) {
                    const QTime s = settings->field(QStringLiteral("StartTime")).asTime();
                    const QTime e = settings->field(QStringLiteral("EndTime")).asTime();
                    start = s.isValid() ? s : QTime(0, 0);
                    end = e.isValid() ? e : QTime(0, 0);
                }
            }
        } catch (const rw::DbError& e) {
            // The error is shown and the views still get the default times.
            rw::Messages::error(e.text());
        }
    }
    // The day start also feeds setUpViews' scroll; prime time is shaded from start to end.
    m_dayView->setDayStart(start);
    m_dayView->setPrimeTime(start, end);
    m_dayView->scrollToTime(start);
    return true;
}

// The section only emits the signal; whoever listens does the navigation.
void SchedulingSection::onHomeClicked() { emit homeRequested(); }

// ---- the tool bar ------------------------------------------------------------------------

void SchedulingSection::onModeChanged()
{
    // Index 0 is the single-employee mode; any other index is group mode.
    const bool group = m_modeCombo->currentIndex() != 0;
    setGroupControlsVisible(group);
    if (group) {
        // Group mode compares the chosen schedules on the picker's date, one column each.
        m_dayView->setCompDate(m_gotoDatePicker->date());
        m_dayView->setActiveTemplate(DayView::Template::Comparative);
        m_dayView->setGrouping(DayView::Grouping::ByDate);
    } else {
        // Single mode shows one employee over several days from the picker's date.
        m_dayView->setLinearStartDate(m_gotoDatePicker->date());
        m_dayView->setActiveTemplate(DayView::Template::Linear);
        m_dayView->setGrouping(DayView::Grouping::ByResource);
    }
}

void SchedulingSection::onResourceChanged()
{
    // An empty combo gives an empty name, which all three views then show.
    const QString name = m_resourceCombo->currentText();
    m_dayView->setLinearName(name);
    m_weekView->setScheduleNames({name});
    m_monthView->setScheduleNames({name});
}

void SchedulingSection::onDaysChanged()
{
    const int i = m_daysCombo->currentIndex();
    // The range check covers no selection (-1) and a combo longer than the table.
    if (i >= 0 && i < dayCounts().size())
        m_dayView->setLinearDayCount(dayCounts()[i]);
}

void SchedulingSection::onTimeIncrementChanged()
{
    const int i = m_timeIncrementCombo->currentIndex();
    // E.g. index 3 sets 15-minute rows.
    if (i >= 0 && i < timeIncrements().size())
        m_dayView->setGranularity(timeIncrements()[i]);
}

void SchedulingSection::onDayViewGranularityChanged()
{
    // Brings the combo back in line when the view changes its own rows. A value not in the table
    // (indexOf -1) selects the last entry, 1 minute; setCurrentIndex does not emit activated, so
    // no loop arises.
    const int i = int(timeIncrements().indexOf(m_dayView->granularity()));
    m_timeIncrementCombo->setCurrentIndex(i >= 0 && i < timeIncrements().size() - 1 ? i : int(timeIncrements().size()) - 1);
}

// The view's date-changed event puts the picker and the week and month views on the
// new date.
void SchedulingSection::onPrevDateClicked() { m_dayView->prevDate(); }

void SchedulingSection::onNextDateClicked() { m_dayView->nextDate(); }

// Moves all three views to the picker's date.
void SchedulingSection::onGotoDateChanged()
{
    const QDate d = m_gotoDatePicker->date();
    m_dayView->setCurrentDate(d);
    m_weekView->setDisplayDate(d);
    m_monthView->setDisplayDate(d);
}

// Typed text is taken by the picker in the locale's short date form; then the view goes
// there.
void SchedulingSection::onGotoDateTyped()
{
    // interpretText may itself emit dateChanged; the day view is then set twice to the same date.
    m_gotoDatePicker->interpretText();
    onGotoDateChanged();
}

// Pending edits are posted before the view leaves the date they were made on.
void SchedulingSection::onDayViewDateChanging() { manager()->postAllAppointments(); }

void SchedulingSection::onDayViewDateChanged()
{
    // Setting the picker runs the go-to-date step, which finds the view already there.
    m_gotoDatePicker->setDate(m_dayView->currentDate());
    // Set here as well: when the picker already showed the date no dateChanged fires, and the
    // glance views would stay behind.
    m_weekView->setDisplayDate(m_gotoDatePicker->date());
    m_monthView->setDisplayDate(m_gotoDatePicker->date());
}

void SchedulingSection::onHideScheduleClicked()
{
    // Needs a day-view selection; the columns of the selection give the schedules to hide.
    if (!m_dayView->hasSelection()) {
        rw::Messages::information(tr("Please select a schedule to hide."));
        return;
    }
    QStringList hidden;
    for (int c = m_dayView->selStartCol(); c <= m_dayView->selEndCol(); ++c)
        hidden << m_dayView->colSchedName(c);
    QStringList names = m_dayView->compNames();
    // removeAll drops every occurrence of each hidden name.
    for (const QString& n : std::as_const(hidden))
        names.removeAll(n);
    m_dayView->setCompNames(names);
}

// ---- appointments ----------------------------------------------------------------------------

void SchedulingSection::onNewAppointmentClicked()
{
    // nullptr opens the editor for a new visit.
    if (AppointmentEditor* edit = services().appointmentEditor)
        edit->openFor(nullptr);
}

// The appointment selected in the view on show.
Appointment* SchedulingSection::selectedAppt() const
{
    // Picks the view by the page on show, so the week and month tabs answer from their own
    // selection.
    if (m_viewPages->currentWidget() == m_weekPage)
        return m_weekView->selectedAppt();
    if (m_viewPages->currentWidget() == m_monthPage)
        return m_monthView->selectedAppt();
    return m_dayView->selAppt();
}

void SchedulingSection::onEditAppointmentClicked()
{
    Appointment* appt = selectedAppt();
    if (!appt) {
        rw::Messages::information(tr("Please select an appointment to edit."));
        return;
    }
    if (AppointmentEditor* edit = services().appointmentEditor)
        edit->openFor(appt);
}

// A selected visit opens for editing; an empty selected cell opens a new one; no selection does
// nothing.
void SchedulingSection::onDayViewDoubleClicked()
{
    if (!m_dayView->hasSelection())
        return;
    if (m_dayView->selAppt())
        onEditAppointmentClicked();
    else
        onNewAppointmentClicked();
}

void SchedulingSection::onShareClicked()
{
    // Sharing reads the day view's selection, whatever page is on show.
    Appointment* appt = m_dayView->selAppt();
    if (!appt) {
        rw::Messages::information(tr("Please select an appointment."));
        return;
    }
    if (ShareDialog* share = services().share)
        share->openFor(appt);
}

void SchedulingSection::onViewSchedulesClicked()
{
    if (VisibleSchedulesDialog* visible = services().visibleResources)
        visible->openDialog();
}

void SchedulingSection::onDeleteAppointmentClicked()
{
    Appointment* appt = selectedAppt();
    if (!appt) {
        rw::Messages::information(tr("Please select an appointment to delete."));
        return;
    }
    const QString id = appt->id();
    // Only a shared visit gets the three-way question; others go straight to the confirmation.
    if (appt->isShared()) {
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
        if (answer != rw::MsgButton::No && answer != rw::MsgButton::All)
            return;
        if (answer == rw::MsgButton::No) {
            // The selected schedule is the day view's: the week and month views select none.
            const bool dayView = m_viewPages->currentWidget() == m_dayPage;
            // -1 when the week or month page is on show or the day view has no selection.
            const int col = dayView && m_dayView->hasSelection() ? m_dayView->selStartCol() : -1;
            if (col < 0 || !m_dayView->colSchedule(col)) {
                rw::Messages::information(tr("No schedule is selected.") + QLatin1Char('\n') +
                                          tr("Could not remove appointment from schedule."));
                return;
            }
            // The state is kept to put the visit back if the removal fails in the database.
            const rw::sched::ApptState before = appt->state();
            try {
                appt->removeScheduleName(m_dayView->colSchedName(col));
            } catch (const rw::DbError& e) {
                manager()->restore(appt, before);
                rw::Messages::error(e.text());
            }
            return;
        }
    }
    // The confirmation's default is No.
    if (!rw::Messages::confirm(tr("Are you sure you want to delete the selected appointment?"), rw::MsgButton::No))
        return;
    // The appointment's own rows and its "appointment.DB" row go together or not at all.
    // The row goes first, so that a failure leaves the appointment in the views as it is
    // in the tables.
    bool rowFound = false;
    try {
        DataModule* data = services().data;
        rw::Table* rows = data->appointmentTable();
        // commit is reached only when every step before it succeeded.
        rw::Transaction transaction(rows->databaseName());
        rows->open();
        // Closes the table on every exit, including a throw.
        auto closeRows = qScopeGuard([rows] { rows->close(); });
        rowFound = rows->locate(QStringLiteral("ApptID"), id);
        if (rowFound)
            rows->remove();
        // Discarded inside the transaction, so a database error skips the commit.
        manager()->discardAppointment(appt);
        transaction.commit();
    } catch (const rw::DbError& e) {
        rw::Messages::error(tr("The appointment was not deleted: %1").arg(e.text()));
        return;
    }
    // A missing row still leaves the visit discarded and committed; the message only reports it.
    if (!rowFound)
        rw::Messages::error(tr("Unable to delete from appointment db"));
}

// The carer shown, or every carer of the group, from the week the day view is in.
void SchedulingSection::onRepeatWeekClicked()
{
    const bool group = m_modeCombo->currentIndex() != 0;
    // An empty employee combo gives [""], which the empty-name check catches.
    const QStringList names = group ? m_dayView->compNames() : QStringList{m_resourceCombo->currentText()};
    if (names.isEmpty() || names.first().isEmpty()) {
        rw::Messages::information(tr("Choose the carers whose week is to be repeated."));
        return;
    }
    // Pending edits are posted so the dialog sees the week as the views show it.
    manager()->postAllAppointments();
    RepeatWeekDialog dialog(services().data->appointmentTable()->databaseName(), manager(), names, m_dayView->currentDate(),
                       this);
    // Modal: the section waits until the dialog closes.
    dialog.exec();
}

// Goes through setGotoDate so the views move even when the picker already shows today.
void SchedulingSection::onTodayClicked() { setGotoDate(QDate::currentDate()); }

// A visit double-clicked (or opened with Enter) in the week or month view.
void SchedulingSection::openFromGlance(Appointment* appt)
{
    if (AppointmentEditor* edit = services().appointmentEditor)
        edit->openFor(appt);
}

// "+N more" of a day: that day in the day view.
void SchedulingSection::openDay(const QDate& date)
{
    // Switches to the day page before moving, so the day view takes focus on the chosen date.
    m_viewPages->setCurrentWidget(m_dayPage);
    setGotoDate(date);
    m_dayView->setFocus(Qt::OtherFocusReason);
}

// ---- printing ------------------------------------------------------------------------------

// Reports prints one employee's day: the views are put on that employee and day, and
// stay there.
void SchedulingSection::showSchedule(const QString& name, const QDate& date)
{
    // The employee combo is left as it is, so its text may differ from what the views show.
    m_dayView->setLinearName(name);
    m_weekView->setScheduleNames({name});
    m_monthView->setScheduleNames({name});
    setGotoDate(date);
}

sched::DayGrid SchedulingSection::dayGrid() const { return m_dayView->grid(); }

// The blocker keeps dateChanged from running the step a second time when the date differs.
void SchedulingSection::setGotoDate(const QDate& date)
{
    {
        // The go-to-date step runs once, below, also when the picker already shows the date.
        const QSignalBlocker quiet(m_gotoDatePicker);
        m_gotoDatePicker->setDate(date);
    }
    onGotoDateChanged();
}

void SchedulingSection::onPrintClicked()
{
    // Nothing prints unless the user confirms and a printer service is set.
    if (!rw::Messages::confirm(tr("Print out the current schedule: Are you sure?")))
        return;
    if (services().printer)
        services().printer->print(m_dayView->grid());
}

// ---- calendar file -------------------------------------------------------------------------

void SchedulingSection::onCalendarFileClicked()
{
    // Offers every employee in the combo, preselects the chosen one and starts from the picker's
    // date.
    QStringList names;
    for (int i = 0; i < m_resourceCombo->count(); ++i)
        names << m_resourceCombo->itemText(i);
    m_calendarFile->openFor(names, chosenEmployee(), gotoDate());
}

} // namespace rw
