// The Scheduling section on its real widgets: the tool bar's handlers, the day view's
// rows, dates, selection and mouse work, and the week and month views, over a real
// database through the schedule manager and the appointment store.
#include "SchedulingFixture.h"
#include "database/DataModule.h"
#include "scheduling/DayView.h"
#include "scheduling/GlanceView.h"
#include "scheduling/ScheduleDialogs.h"
#include "scheduling/SchedulingSection.h"
#include "scheduling/core/AppointmentStore.h"
#include "scheduling/core/StoreQueries.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using rwtest::Scheduling;
using rwtest::columns;
using rw::AppointmentEditor;

namespace {

// The two schedule names the fixtures store visits under. In startsAsStartUpLeavesIt, Ann Lee is
// the single-employee view's default and Bob Bell is employee number 2.
const QString kAnn = QStringLiteral("Ann Lee");
const QString kBob = QStringLiteral("Bob Bell");

// A stored visit from one day and time to another, on the schedules given.
void addSpan(const Scheduling& s, const QString& id, const QDateTime& from, const QDateTime& to,
             const QStringList& scheds, const QString& text = QString())
{
    // Start and end dates are stored apart, so a visit can run past midnight, as N1 does from
    // 22:00 to 06:00. A null text gives the description "visit " plus the id, which is why the
    // views' lines read like "visit W1". An empty but non-null text is stored empty. The two
    // trailing values are fixed for every visit.
    s.exec(QStringLiteral("INSERT INTO GroupAppt VALUES ('%1', '%2', '%3', '%4', '%5', '%6', 0, 15)")
               .arg(id, from.date().toString(Qt::ISODate), from.time().toString(Qt::ISODate),
                    to.date().toString(Qt::ISODate), to.time().toString(Qt::ISODate),
                    text.isNull() ? QStringLiteral("visit ") + id : text));
    // One GroupLink row per schedule ties the visit to it, so a shared visit has several rows. An
    // empty list stores a visit that shows on no schedule.
    for (const QString& n : scheds)
        s.exec(QStringLiteral("INSERT INTO GroupLink VALUES ('%1', '%2')").arg(n, id));
}

// Every stored visit and link, to see whether anything was written.
QString stored(const Scheduling& s)
{
    // Joins every visit and then every link into one string, each part sorted by its first column.
    // Two snapshots then compare equal whatever order the rows come back in. changesThatClashAsk
    // takes one before and one after a change to see whether anything at all was written.
    return s.value(QStringLiteral("SELECT (SELECT group_concat(x, ';') FROM (SELECT ApptID || ' ' || StartDate || ' ' || "
                                  "StartTime || '-' || EndTime || ' ' || Description AS x FROM GroupAppt ORDER BY 1) AS t) "
                                  "|| ' | ' || (SELECT group_concat(x, ';') FROM (SELECT ApptID || ' ' || SchedName "
                                  "AS x FROM GroupLink ORDER BY 1) AS t)"));
}

// Runs act while the modal appointment editor is up, then cancels it if still open.
void whileEditorShown(Scheduling& s, const std::function<void(AppointmentEditor*)>& act)
{
    // The one-shot timer is queued before the action that opens the modal editor. It fires inside
    // the editor's own event loop, so act sees the editor while it is up. Rejecting it afterwards
    // lets the test's code resume. Each opening needs its own call. If nothing opens the editor,
    // the timer still fires at the next event processing and act sees it hidden.
    AppointmentEditor* e = s.services.appointmentEditor;
    QTimer::singleShot(0, e, [e, act] {
        act(e);
        if (e->isVisible())
            e->reject();
    });
}

// The page of a view made current, so that it is shown at its size.
QWidget* showView(Scheduling& s, int page)
{
    // Pages 0, 1 and 2 of the tab widget are the day, week and month views. The widget returned is
    // the view itself, not its page.
    auto* pages = s.ui<QTabWidget>("PageControl5");
    pages->setCurrentIndex(page);
    QWidget* view = page == 0 ? static_cast<QWidget*>(s.days())
                    : page == 1 ? static_cast<QWidget*>(s.view->weekView())
                                : static_cast<QWidget*>(s.view->monthView());
    // Lets the newly current page be laid out and sized before callers read rectangles or
    // accessible children from it.
    QApplication::processEvents();
    return view;
}

} // namespace


// Each private slot is one test run by QTest against a fresh Scheduling fixture, or against a bare
// Days widget.
class TestScheduleView : public QObject
{
    Q_OBJECT
private slots:
    // Skipping in initTestCase skips every test of the class when the fixture's server is not
    // there.
    void initTestCase() { RW_SKIP_WITHOUT_SERVER(); }
    void startsAsStartUpLeavesIt();
    void granularity_data();
    void granularity();
    void rowTimes();
    void incrementListFollowsTheView();
    void dateNavigation_data();
    void dateNavigation();
    void modesShowTheirSchedules();
    void hideSchedules();
    void enteringReadsWorkingHours();
    void overlappingAppointmentsStandSideBySide();
    void mouseMovesResizesAndShares();
    void quickEntryMakesAnAppointment();
    void weekAndMonthViews();
    void visitsOutsideTheWorkingDay();
    void clashesOverMidnight_data();
    void clashesOverMidnight();
    void changesThatClashAsk_data();
    void changesThatClashAsk();
    void namesInSight();
    void keyboard();
    void screenReader_data();
    void screenReader();
};

void TestScheduleView::startsAsStartUpLeavesIt()
{
    Scheduling s;
    Days* d = s.days();
    QCOMPARE(d->activeTemplate(), Days::Template::Linear);
    QCOMPARE(d->linearName(), QStringLiteral("Ann Lee"));
    QCOMPARE(d->linearDayCount(), 1);
    QCOMPARE(d->linearStartDate(), QDate::currentDate());
    // Checks the widget's state before the section is ever entered; enteringReadsWorkingHours
    // covers what entering changes.
    QCOMPARE(d->granularity(), 30);
    // The whole day, opened at the working day's start (06:00 until the section is entered).
    QCOMPARE(d->gridStartTime(), QTime(0, 0));
    QCOMPARE(d->topTime(), QTime(6, 0));
    QCOMPARE(d->compNames(), QStringList{"Ann Lee"});
    QCOMPARE(s.view->weekView()->scheduleNames(), QStringList{"Ann Lee"});
    QCOMPARE(s.ui<QComboBox>("TimeIncCombo")->currentText(), QStringLiteral("30 mins"));
    // isVisibleTo asks relative to the section widget. This holds even when the top-level window
    // has not been shown. In single-employee mode the schedule list button is hidden and the
    // employee list is shown.
    QVERIFY(!s.ui<QPushButton>("ViewSchedsButton")->isVisibleTo(s.view));
    QVERIFY(s.ui<QComboBox>("ResourceCombo")->isVisibleTo(s.view));
    QCOMPARE(s.manager.employeeNumber(QStringLiteral("Bob Bell")), std::optional<int>(2));
}

// Asked increments are kept within 1 to 60. A value that does not divide 60 is lowered to the next
// divisor below. For example, 25 becomes 20, 7 becomes 6 and 45 becomes 30, while 12 already
// divides 60 and is kept.
void TestScheduleView::granularity_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("taken");
    QTest::newRow("below 1") << 0 << 1;
    QTest::newRow("above 60") << 90 << 60;
    QTest::newRow("a divisor") << 12 << 12;
    QTest::newRow("not a divisor: lowered") << 25 << 20;
    QTest::newRow("seven") << 7 << 6;
    QTest::newRow("forty-five") << 45 << 30;
}

// Uses a bare Days on its own ScheduleManager, without the section or the tool bar around it.
void TestScheduleView::granularity()
{
    QFETCH(int, asked);
    QFETCH(int, taken);
    ScheduleManager m;
    Days d(&m);
    d.setGranularity(asked);
    QCOMPARE(d.granularity(), taken);
}

// Worked example at 30-minute rows from 06:00. Row 6 starts 6 × 30 = 180 minutes later, at 09:00.
// It ends one second before the next row, at 09:29:59. Eighteen hours give 36 rows, and the last,
// row 35, ends at 23:59:59.
void TestScheduleView::rowTimes()
{
    ScheduleManager m;
    Days d(&m);
    d.setGridStartTime(QTime(6, 0));
    d.setGranularity(30);
    QCOMPARE(d.rowStartTime(0), QTime(6, 0));
    QCOMPARE(d.rowStartTime(6), QTime(9, 0));
    QCOMPARE(d.rowEndTime(6), QTime(9, 29, 59));
    QCOMPARE(d.rowCount(), 36);
    QCOMPARE(d.rowEndTime(35), QTime(23, 59, 59));
    // A row far past the end gives the last moment of the day rather than wrapping into the next.
    QCOMPARE(d.rowStartTime(500), QTime(23, 59, 59, 999)); // capped
    d.setGranularity(60);
    d.setGridStartTime(QTime(0, 0));
    // Sixty-minute rows from midnight give one row per hour, 24 in all.
    QCOMPARE(d.rowCount(), 24);
}

void TestScheduleView::incrementListFollowsTheView()
{
    Scheduling s;
    auto* list = s.ui<QComboBox>("TimeIncCombo");
    // Index 3 of the increment list is 15 minutes.
    s.choose("TimeIncCombo", 3);
    QCOMPARE(s.days()->granularity(), 15);
    // The view changes its increment itself: the list follows.
    for (auto [minutes, index] : {std::pair{60, 0}, {20, 2}, {4, 8}, {2, 10}, {1, 11}, {7, 6}}) {
        s.days()->setGranularity(minutes);
        QCOMPARE(list->currentIndex(), index);
    }
}

void TestScheduleView::dateNavigation_data()
{
    QTest::addColumn<bool>("group");
    QTest::newRow("single employee") << false;
    QTest::newRow("group") << true;
}

void TestScheduleView::dateNavigation()
{
    QFETCH(bool, group);
    Scheduling s;
    const QDate mar3(2025, 3, 3);
    // Index 2 of the days list shows seven days side by side in single-employee mode.
    s.choose("DaysCombo", 2); // 7 days
    if (group)
        s.choose("ModeCombo", 1);
    s.ui<QDateEdit>("GotoDatePicker")->setDate(mar3);
    Days* d = s.days();
    QCOMPARE(d->currentDate(), mar3);
    // In group mode the one default schedule shows a single column for the current date, so first
    // and last match. Only the single-employee run checks the first column apart.
    if (!group)
        QCOMPARE(columns(d).first(), QStringLiteral("Ann Lee 3/3"));
    // Column titles read the name, then the day as d/M. Seven days from 3 March end on 9 March.
    QCOMPARE(columns(d).last(), group ? QStringLiteral("Ann Lee 3/3") : QStringLiteral("Ann Lee 9/3"));
    // Next moves by one day, not by the number of days shown. The date picker, the week view and
    // the month view all follow.
    QTest::mouseClick(s.ui<QPushButton>("NextDateButton"), Qt::LeftButton);
    QCOMPARE(d->currentDate(), mar3.addDays(1));
    QCOMPARE(s.ui<QDateEdit>("GotoDatePicker")->date(), mar3.addDays(1));
    QCOMPARE(s.view->weekView()->displayDate(), mar3.addDays(1));
    QCOMPARE(s.view->monthView()->displayDate(), mar3.addDays(1));
    if (!group)
        QCOMPARE(columns(d).first() + QLatin1Char('|') + columns(d).last(), QStringLiteral("Ann Lee 4/3|Ann Lee 10/3"));
    // Two steps back from 4 March land on 2 March.
    QTest::mouseClick(s.ui<QPushButton>("PrevDateButton"), Qt::LeftButton);
    QTest::mouseClick(s.ui<QPushButton>("PrevDateButton"), Qt::LeftButton);
    QCOMPARE(d->currentDate(), mar3.addDays(-1));
    // Group mode keeps its date as compDate, and single-employee mode as linearStartDate; both
    // must follow the buttons.
    QCOMPARE(group ? d->compDate() : d->linearStartDate(), mar3.addDays(-1));
    QCOMPARE(s.view->weekView()->displayDate(), mar3.addDays(-1));
}

void TestScheduleView::modesShowTheirSchedules()
{
    Scheduling s;
    // The group list is set before the mode changes, so the comparative view opens on Bob Bell and
    // Cy Cole, each for today.
    s.days()->setCompNames({QStringLiteral("Bob Bell"), QStringLiteral("Cy Cole")});
    s.choose("ModeCombo", 1);
    QCOMPARE(s.days()->activeTemplate(), Days::Template::Comparative);
    QCOMPARE(s.days()->grouping(), Days::Grouping::ByDate);
    const QString today = QDate::currentDate().toString(QStringLiteral("d/M"));
    QCOMPARE(columns(s.days()), (QStringList{"Bob Bell " + today, "Cy Cole " + today}));
    QVERIFY(s.ui<QPushButton>("HideSchedButton")->isVisibleTo(s.view));
    // In group mode the hide button appears and the day count list goes, since columns there are
    // schedules, not days.
    QVERIFY(!s.ui<QComboBox>("DaysCombo")->isVisibleTo(s.view));
    // The week view does not follow the mode.
    QCOMPARE(s.view->weekView()->scheduleNames(), QStringList{"Ann Lee"});
    // Back in single-employee mode the columns return to the default employee.
    s.choose("ModeCombo", 0);
    QCOMPARE(columns(s.days()), QStringList{"Ann Lee " + today});
}

void TestScheduleView::hideSchedules()
{
    Scheduling s;
    s.days()->setCompNames({QStringLiteral("Ann Lee"), QStringLiteral("Bob Bell"), QStringLiteral("Cy Cole")});
    s.choose("ModeCombo", 1);
    QTest::mouseClick(s.ui<QPushButton>("HideSchedButton"), Qt::LeftButton);
    // With nothing selected, hiding only shows this one information message.
    QCOMPARE(s.scripted.messages.texts(), QStringList{"Please select a schedule to hide."});
    QCOMPARE(s.scripted.messages.shown.last().type, MsgType::Information);
    // Selection is read as column, row, column, row, as the row numbers in the other tests show.
    // This one spans columns 1 and 2, so both Bob Bell and Cy Cole are hidden.
    s.days()->setSelection(1, 4, 2, 6);
    QTest::mouseClick(s.ui<QPushButton>("HideSchedButton"), Qt::LeftButton);
    QCOMPARE(s.days()->compNames(), QStringList{"Ann Lee"});
    // Hiding the last one leaves no columns; the dialog's ticks are not touched.
    s.days()->setSelection(0, 0, 0, 0);
    // Shift+Delete in the grid hides the selected column, like the hide button.
    QTest::keyClick(s.days(), Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(s.days()->colCount(), 0);
    QCOMPARE(s.services.visibleResources->ticked(), QStringList{"Ann Lee"});
}

void TestScheduleView::enteringReadsWorkingHours()
{
    Scheduling s;
    // Entering with an empty settings table gives a working day starting at 00:00. This replaces
    // the 06:00 the widget opens at.
    QVERIFY(s.view->enter());
    QCOMPARE(s.days()->dayStart(), QTime(0, 0)); // an empty settings table
    s.exec(QStringLiteral("INSERT INTO settings (CompanyName, StartTime, EndTime) VALUES ('A', '08:00:00', '17:30:00')"));
    // The settings table is refreshed so the next enter reads the row just inserted.
    s.data.settingsTable()->refresh();
    QVERIFY(s.view->enter());
    QCOMPARE(s.days()->dayStart(), QTime(8, 0));
    QCOMPARE(s.days()->primeTimeStart(), QTime(8, 0));
    QCOMPARE(s.days()->primeTimeEnd(), QTime(17, 30));
    QCOMPARE(s.days()->gridStartTime(), QTime(0, 0)); // the grid keeps the whole day
    QCOMPARE(s.days()->topTime(), QTime(8, 0));        // shown from the working day's start
}

// Two visits that overlap in time share their column in lanes; one with no overlap takes the
// column's whole width.
void TestScheduleView::overlappingAppointmentsStandSideBySide()
{
    const QDate today = QDate::currentDate();
    Scheduling s([today](Scheduling& s) {
        s.addStored(QStringLiteral("O1"), today, QStringLiteral("09:00:00"), QStringLiteral("11:00:00"), {"Ann Lee"});
        s.addStored(QStringLiteral("O2"), today, QStringLiteral("10:00:00"), QStringLiteral("12:00:00"), {"Ann Lee"});
        s.addStored(QStringLiteral("O3"), today, QStringLiteral("13:00:00"), QStringLiteral("14:00:00"), {"Ann Lee"});
    });
    const QRect a = s.rectOf(QStringLiteral("O1")), b = s.rectOf(QStringLiteral("O2")), c = s.rectOf(QStringLiteral("O3"));
    QVERIFY(!a.isNull() && !b.isNull() && !c.isNull());
    // O1 (09:00 to 11:00) and O2 (10:00 to 12:00) overlap, so they stand in separate lanes. O2's
    // top lies inside O1's span.
    QVERIFY(a.right() < b.left()); // side by side
    QVERIFY(b.top() > a.top() && b.top() < a.bottom());
    // O3 at 13:00 overlaps nothing, so it is nearly twice as wide as a half-width lane.
    QVERIFY(c.width() > a.width() * 1.8); // alone, the whole column
    QVERIFY(c.top() > b.bottom());
}

void TestScheduleView::mouseMovesResizesAndShares()
{
    const QDate today = QDate::currentDate();
    Scheduling s([today](Scheduling& s) {
        s.addStored(QStringLiteral("M1"), today, QStringLiteral("09:00:00"), QStringLiteral("09:59:59"), {"Ann Lee"});
    });
    // Group mode with Ann Lee in column 0 and Bob Bell in column 1 gives the Ctrl-drag a second
    // schedule to share onto.
    s.days()->setCompNames({QStringLiteral("Ann Lee"), QStringLiteral("Bob Bell")});
    s.choose("ModeCombo", 1);
    Days* d = s.days();
    QWidget* vp = d->viewport();
    // Moved down two rows of 30 minutes in the same column.
    QRect r = s.rectOf(QStringLiteral("M1"));
    QVERIFY(!r.isNull());
    // The row height is measured from two adjacent cells, so the drags follow whatever size the
    // grid was drawn at.
    const int rowH = d->cellRect(0, 1).top() - d->cellRect(0, 0).top();
    QPoint grab = r.center();
    // The move in between starts the drag. Release two rows down moves M1 by 60 minutes and keeps
    // its length: 09:00 to 09:59:59 becomes 10:00:00 to 10:59:59.
    QTest::mousePress(vp, Qt::LeftButton, {}, grab);
    QTest::mouseMove(vp, grab + QPoint(0, rowH));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, grab + QPoint(0, 2 * rowH));
    QCOMPARE(s.value(QStringLiteral("SELECT StartTime || '-' || EndTime FROM GroupAppt WHERE ApptID = 'M1'")),
             QStringLiteral("10:00:00-10:59:59"));
    // Shared by a Ctrl-drag onto Bob Bell's column: on both, where it was.
    r = s.rectOf(QStringLiteral("M1"));
    grab = r.center();
    const QPoint bob(d->cellRect(1, 0).center().x(), grab.y());
    QTest::mousePress(vp, Qt::LeftButton, {}, grab);
    QTest::mouseMove(vp, bob);
    // Control held at release shares M1 onto Bob Bell's schedule rather than moving it. The start
    // time stays 10:00:00.
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ControlModifier, bob);
    QCOMPARE(s.value(QStringLiteral("SELECT group_concat(SchedName, ',') FROM (SELECT SchedName FROM GroupLink "
                                    "WHERE ApptID = 'M1' ORDER BY SchedName) AS t")),
             QStringLiteral("Ann Lee,Bob Bell"));
    QCOMPARE(s.value(QStringLiteral("SELECT StartTime FROM GroupAppt WHERE ApptID = 'M1'")), QStringLiteral("10:00:00"));
    // Resized: its bottom handle dragged down one row.
    r = s.rectOf(QStringLiteral("M1"));
    // Pressing on the box's bottom edge resizes it. One row more moves the end from 10:59:59 to
    // 11:29:59.
    const QPoint bottom(r.center().x(), r.bottom());
    QTest::mousePress(vp, Qt::LeftButton, {}, bottom);
    QTest::mouseMove(vp, bottom + QPoint(0, rowH / 2));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, bottom + QPoint(0, rowH));
    QCOMPARE(s.value(QStringLiteral("SELECT EndTime FROM GroupAppt WHERE ApptID = 'M1'")), QStringLiteral("11:29:59"));
    // Bob Bell has no other visit, so neither the move nor the sharing nor the resize raised any
    // question.
    QVERIFY(s.scripted.messages.texts().isEmpty());
}

void TestScheduleView::quickEntryMakesAnAppointment()
{
    Scheduling s;
    Days* d = s.days();
    // At 30-minute rows from midnight, rows 18 and 19 run from 09:00 to 09:59:59 in Ann Lee's
    // column.
    d->setSelection(0, 18, 0, 19); // 09:00 to 09:59:59 today
    d->setFocus();
    // Typing a letter in the grid opens the inline text box, holding that letter. Nothing is
    // written until Return.
    QTest::keyClicks(d, QStringLiteral("M"));
    auto* editor = d->findChild<QLineEdit*>(QStringLiteral("ApptTextEditor"));
    QVERIFY(editor);
    QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM GroupAppt")), QStringLiteral("0")); // nothing yet
    QTest::keyClicks(editor, QStringLiteral("eeting"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(s.value(QStringLiteral("SELECT Description || ' ' || StartTime || '-' || EndTime FROM GroupAppt")),
             QStringLiteral("Meeting 09:00:00-09:59:59"));
    QCOMPARE(s.value(QStringLiteral("SELECT SchedName FROM GroupLink")), QStringLiteral("Ann Lee"));
    // The typed visit goes to GroupAppt and GroupLink, not to the appointment table.
    QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM appointment")), QStringLiteral("0"));
    // Given up with Escape: nothing is written.
    d->setSelection(0, 22, 0, 22);
    d->setSelAppt(nullptr);
    QTest::keyClicks(d, QStringLiteral("x"));
    editor = d->findChild<QLineEdit*>(QStringLiteral("ApptTextEditor"));
    QVERIFY(editor && editor->isVisible());
    QTest::keyClick(editor, Qt::Key_Escape);
    // After Escape, the database and the manager both still hold only the Meeting.
    QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM GroupAppt")), QStringLiteral("1"));
    QCOMPARE(s.manager.appts().size(), 1);
}

void TestScheduleView::weekAndMonthViews()
{
    Scheduling s;
    // Five, eight and twenty are all in the same month. W2 is shared by both schedules, and W3 is
    // on Bob Bell's alone.
    const QDate mar5(2025, 3, 5); // a Wednesday
    s.addStored(QStringLiteral("W1"), mar5, QStringLiteral("09:00:00"), QStringLiteral("10:00:00"), {"Ann Lee"});
    s.addStored(QStringLiteral("W2"), mar5, QStringLiteral("08:00:00"), QStringLiteral("08:30:00"),
                {"Ann Lee", "Bob Bell"});
    s.addStored(QStringLiteral("W3"), QDate(2025, 3, 20), QStringLiteral("12:00:00"), QStringLiteral("13:00:00"),
                {"Bob Bell"});
    GlanceView* week = s.view->weekView();
    GlanceView* month = s.view->monthView();
    s.ui<QDateEdit>("GotoDatePicker")->setDate(mar5);
    // The week runs Sunday to Saturday, so Wednesday 5 March starts the week at Sunday 2 March.
    QCOMPARE(week->dates().first(), QDate(2025, 3, 2)); // from Sunday
    QCOMPARE(week->dates().size(), 7);
    // The week view shows Ann Lee only. Lines are ordered by start time, so W2 at 08:00 comes
    // before W1, which was stored first.
    QCOMPARE(week->linesOf(mar5), (QStringList{"08:00-08:30 visit W2", "09:00-10:00 visit W1"}));
    month->setScheduleNames({QStringLiteral("Ann Lee"), QStringLiteral("Bob Bell")});
    // The month grid has six weeks of seven days, 42 dates, whatever the month.
    QCOMPARE(month->dates().size(), 42);
    QCOMPARE(month->title(), QLocale().toString(mar5, QStringLiteral("MMMM yyyy")));
    // A shared appointment once, under the first name that shows it.
    QCOMPARE(month->linesOf(mar5), (QStringList{"Ann Lee: 08:00-08:30 visit W2", "Ann Lee: 09:00-10:00 visit W1"}));
    QCOMPARE(month->linesOf(QDate(2025, 3, 20)), QStringList{"Bob Bell: 12:00-13:00 visit W3"});
    // A double click off any visit does nothing.
    QTest::mouseDClick(week, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(s.scripted.messages.texts().isEmpty());
}

// The grid covers the whole day, opened at the working day: a visit before it is drawn
// whole, and one over midnight shows on both days; each opens from where it is drawn.
void TestScheduleView::visitsOutsideTheWorkingDay()
{
    const QDate today = QDate::currentDate(), yesterday = today.addDays(-1);
    Scheduling s([&](Scheduling& s) {
        addSpan(s, QStringLiteral("E5"), QDateTime(today, QTime(5, 0)), QDateTime(today, QTime(5, 45)), {kAnn});
        addSpan(s, QStringLiteral("N1"), QDateTime(yesterday, QTime(22, 0)), QDateTime(today, QTime(6, 0)), {kBob});
        addSpan(s, QStringLiteral("E6"), QDateTime(today, QTime(5, 0)), QDateTime(today, QTime(6, 29)), {kBob});
        // The working day begins at 08:00, after all three visits start, so they test drawing
        // above the opened part of the grid.
        s.exec(QStringLiteral("INSERT INTO settings (CompanyName, StartTime, EndTime) VALUES ('A', '08:00:00', '18:00:00')"));
    });
    s.data.settingsTable()->refresh();
    QVERIFY(s.view->enter());
    Days* d = s.days();
    QCOMPARE(d->topTime(), QTime(8, 0));
    d->setCompNames({kAnn, kBob});
    s.choose("ModeCombo", 1);
    // Scrolling to midnight brings the early rows into the viewport, since rectOf and cellRect are
    // in viewport coordinates.
    d->scrollToTime(QTime(0, 0));
    const QRect e5 = s.rectOf(QStringLiteral("E5")), e6 = s.rectOf(QStringLiteral("E6")), n1 = s.rectOf(QStringLiteral("N1"));
    // 05:00 at 30-minute rows is row 10 (5 × 2). The box starts one pixel below that cell's top.
    QCOMPARE(e5.top(), d->cellRect(0, 10).top() + 1); // 05:00 at 30-minute rows
    // 05:45 is halfway through row 11 (05:30 to 06:00), so E5 ends at that cell's middle, give or
    // take two pixels.
    QVERIFY(qAbs(e5.bottom() - d->cellRect(0, 11).center().y()) <= 2);
    QVERIFY(e6.bottom() > d->cellRect(1, 12).center().y()); // on to 06:29
    // N1 began yesterday. On today it is drawn from row 0 in Bob Bell's column, down to the bottom
    // of row 11, at 06:00.
    QCOMPARE(n1.top(), d->cellRect(1, 0).top() + 1);    // the night's morning, from midnight
    QVERIFY(qAbs(n1.bottom() - d->cellRect(1, 11).bottom()) <= 2);

    QString opened;
    whileEditorShown(s, [&](AppointmentEditor* e) {
        opened = e->appointment()->id() + QLatin1Char(' ') + e->startTimePicker()->time().toString(QStringLiteral("HH:mm"));
    });
    // A double click comes after a press, which QTest does not send with it.
    QTest::mouseClick(d->viewport(), Qt::LeftButton, {}, e5.center());
    QTest::mouseDClick(d->viewport(), Qt::LeftButton, {}, e5.center());
    // E5 opens with its own start time.
    QCOMPARE(opened, QStringLiteral("E5 05:00"));
    whileEditorShown(s, [&](AppointmentEditor* e) { opened = e->appointment()->id() + QLatin1Char(' ') + e->startDatePicker()->date().toString(Qt::ISODate); });
    QTest::mouseClick(d->viewport(), Qt::LeftButton, {}, n1.center());
    QTest::mouseDClick(d->viewport(), Qt::LeftButton, {}, n1.center());
    // Opened from its morning part, N1 still shows its stored start date, yesterday.
    QCOMPARE(opened, QStringLiteral("N1 ") + yesterday.toString(Qt::ISODate));

    // The evening before shows the night from 22:00.
    s.view->setGotoDate(yesterday);
    d->scrollToTime(QTime(0, 0));
    // Row 44 of yesterday's grid is 22:00 (44 × 30 minutes = 1320), where N1 starts. E5 is
    // today's, so it is not drawn.
    QCOMPARE(s.rectOf(QStringLiteral("N1")).top(), d->cellRect(1, 44).top() + 1);
    QVERIFY(s.rectOf(QStringLiteral("E5")).isNull());
}

void TestScheduleView::clashesOverMidnight_data()
{
    QTest::addColumn<int>("view"); // its page: day, week, month
    QTest::newRow("day view") << 0;
    QTest::newRow("week view") << 1;
    QTest::newRow("month view") << 2;
}

// A night visit and the next morning's overlap on the same schedule: both are marked,
// in every view; a visit that starts as another ends, and one on another schedule, are
// not.
void TestScheduleView::clashesOverMidnight()
{
    QFETCH(int, view);
    const QDate day(2025, 3, 12), before = day.addDays(-1);
    Scheduling s([&](Scheduling& s) {
        addSpan(s, QStringLiteral("N1"), QDateTime(before, QTime(22, 0)), QDateTime(day, QTime(6, 0)), {kAnn});
        // M1 (05:30 to 06:30) overlaps N1's last half hour. M2 starts exactly when M1 ends. B1
        // overlaps both in time, but on Bob Bell's schedule.
        addSpan(s, QStringLiteral("M1"), QDateTime(day, QTime(5, 30)), QDateTime(day, QTime(6, 30)), {kAnn});
        addSpan(s, QStringLiteral("M2"), QDateTime(day, QTime(6, 30)), QDateTime(day, QTime(7, 30)), {kAnn});
        addSpan(s, QStringLiteral("B1"), QDateTime(day, QTime(5, 0)), QDateTime(day, QTime(5, 45)), {kBob});
    });
    s.days()->setCompNames({kAnn, kBob});
    s.choose("ModeCombo", 1);
    // Both glance views are given both schedules so that B1 shows in them too.
    for (GlanceView* g : {s.view->weekView(), s.view->monthView()})
        g->setScheduleNames({kAnn, kBob});
    s.view->setGotoDate(day);
    showView(s, view);
    auto clashes = [&](const char* id, const QDate& on) {
        // A visit that was not loaded yields a readable failure instead of a null dereference.
        Appointment* a = s.manager.findAppt(QString::fromLatin1(id));
        if (!a)
            return QStringList{QStringLiteral("<not loaded>")};
        // In the day view the column is picked by schedule: Ann Lee is column 0 and Bob Bell
        // column 1.
        if (view == 0)
            return s.days()->clashesOf(a, a->scheduleNames().contains(kAnn) ? 0 : 1);
        return (view == 1 ? s.view->weekView() : s.view->monthView())->clashesOf(a, on);
    };
    QCOMPARE(clashes("N1", day), QStringList{"05:30-06:30 visit M1"});
    QCOMPARE(clashes("M1", day), QStringList{"22:00-06:00 visit N1"});
    // Visits that only meet end to start do not clash.
    QCOMPARE(clashes("M2", day), QStringList());
    QCOMPARE(clashes("B1", day), QStringList());
    // Only the glance views list N1 on its start date. There the evening holds nothing else, so
    // nothing is marked.
    if (view != 0)
        QCOMPARE(clashes("N1", before), QStringList()); // the evening holds no other visit
    // A screen reader hears of it too.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(showView(s, view));
    QStringList told;
    for (int i = 0; i < list->childCount(); ++i)
        if (list->child(i)->text(QAccessible::Description).contains(QLatin1String("Clashes with")))
            told << list->child(i)->text(QAccessible::Name);
    // A night visit can be listed under both of its days, so names are kept once each.
    told.removeDuplicates();
    QCOMPARE(told, (QStringList{"22:00 to 06:00, visit N1", "05:30 to 06:30, visit M1"}));
}

void TestScheduleView::changesThatClashAsk_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<MsgButton>>("answers"); // none: the question's default
    QTest::addColumn<bool>("made");
    // Every change type is tried twice: once left to the question's default, once answered Yes.
    // That makes eight rows.
    for (const char* change : {"move", "resize", "share", "typed"}) {
        QTest::addRow("%s, default No", change) << QString::fromLatin1(change) << QList<MsgButton>{} << false;
        QTest::addRow("%s, Yes", change) << QString::fromLatin1(change) << QList<MsgButton>{MsgButton::Yes} << true;
    }
}

// Moving, stretching, sharing or typing a visit where it overlaps another visit of the
// schedule asks the editor's question first; its default, No, leaves everything as it was.
void TestScheduleView::changesThatClashAsk()
{
    QFETCH(QString, change);
    QFETCH(QList<MsgButton>, answers);
    QFETCH(bool, made);
    const QDate today = QDate::currentDate();
    Scheduling s([&](Scheduling& s) {
        // C1 and C2 are on Ann Lee's schedule two hours apart. B1 is on Bob Bell's and overlaps
        // C1's second half.
        addSpan(s, QStringLiteral("C1"), QDateTime(today, QTime(9, 0)), QDateTime(today, QTime(9, 59, 59)), {kAnn});
        addSpan(s, QStringLiteral("C2"), QDateTime(today, QTime(11, 0)), QDateTime(today, QTime(11, 59, 59)), {kAnn});
        addSpan(s, QStringLiteral("B1"), QDateTime(today, QTime(9, 30)), QDateTime(today, QTime(10, 29, 59)), {kBob});
    });
    s.days()->setCompNames({kAnn, kBob});
    s.choose("ModeCombo", 1);
    Days* d = s.days();
    // Scrolling to 08:00 brings the visits into the viewport, where their rectangles and the drags
    // are measured.
    d->scrollToTime(QTime(8, 0));
    QWidget* vp = d->viewport();
    const int rowH = d->cellRect(0, 1).top() - d->cellRect(0, 0).top();
    const QString before = stored(s);
    for (MsgButton b : answers)
        s.scripted.messages.queueAnswer(b);
    const QRect c1 = s.rectOf(QStringLiteral("C1")), c2 = s.rectOf(QStringLiteral("C2"));
    if (change == QLatin1String("move")) { // C2 up three rows, onto C1
        QTest::mousePress(vp, Qt::LeftButton, {}, c2.center());
        QTest::mouseMove(vp, c2.center() - QPoint(0, rowH));
        // Three rows up moves C2 by 90 minutes, to 09:30 to 10:29:59, which overlaps C1.
        QTest::mouseRelease(vp, Qt::LeftButton, {}, c2.center() - QPoint(0, 3 * rowH));
    } else if (change == QLatin1String("resize")) { // C1's end down to 11:29:59
        // C1 is clicked first, so it is selected before its bottom edge is pressed. Three rows
        // down moves its end from 09:59:59 to 11:29:59, past C2's 11:00 start.
        QTest::mouseClick(vp, Qt::LeftButton, {}, c1.center());
        const QPoint bottom(c1.center().x(), c1.bottom());
        QTest::mousePress(vp, Qt::LeftButton, {}, bottom);
        QTest::mouseMove(vp, bottom + QPoint(0, rowH));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, bottom + QPoint(0, 3 * rowH));
    } else if (change == QLatin1String("share")) { // C1 onto Bob's schedule, over B1
        // Released in Bob Bell's column at C1's height, with Control held, C1 is shared onto that
        // schedule over B1.
        const QPoint bob(d->cellRect(1, 0).center().x(), c1.center().y());
        QTest::mousePress(vp, Qt::LeftButton, {}, c1.center());
        QTest::mouseMove(vp, bob);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::ControlModifier, bob);
    } else { // typed at 09:30 on Ann's schedule
        // Row 19 is 09:30 to 09:59:59, inside C1, so the typed visit overlaps it.
        d->setSelection(0, 19, 0, 19);
        d->setSelAppt(nullptr);
        d->setFocus();
        QTest::keyClicks(d, QStringLiteral("X"));
        QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("ApptTextEditor")), Qt::Key_Return);
    }
    // Exactly one question must have been shown; the Yes runs check that nothing else was asked.
    QCOMPARE(s.scripted.messages.shown.size(), 1);
    const ShownMessage& asked = s.scripted.messages.shown.first();
    QVERIFY2(asked.text.startsWith(QLatin1String("This visit overlaps another visit on the same schedule:\n")) &&
                 asked.text.endsWith(QLatin1String("\n\nSave it anyway?")),
             qPrintable(asked.text));
    QCOMPARE(asked.type, MsgType::Warning);
    QCOMPARE(asked.defaultButton, MsgButton::No);
    // With the default, No, the stored rows are unchanged. With Yes, something was written.
    QCOMPARE(stored(s) != before, made);
    if (!made)
        QCOMPARE(s.manager.appts().size(), 3); // a typed visit given up goes without a trace
}

// A visit too short for two lines shows its client's name, not its times; the week and
// month views show what fits and how many more there are, and open a visit or the day.
void TestScheduleView::namesInSight()
{
    const QDate day(2025, 3, 12);
    Scheduling s([&](Scheduling& s) {
        addSpan(s, QStringLiteral("S1"), QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(9, 15)), {kAnn},
                QStringLiteral("Margaret Thompson-Whitfield of Long Lane"));
        addSpan(s, QStringLiteral("L1"), QDateTime(day, QTime(13, 0)), QDateTime(day, QTime(14, 0)), {kAnn},
                QStringLiteral("Jo Marsh"));
        for (int i = 0; i < 8; ++i)
            addSpan(s, QStringLiteral("W%1").arg(i), QDateTime(day.addDays(1), QTime(8 + i, 0)),
                    QDateTime(day.addDays(1), QTime(8 + i, 30)), {kAnn});
    });
    s.view->setGotoDate(day);
    Days* d = s.days();
    // S1 lasts 15 minutes, so its box holds one line, starting with the client's name, which may
    // be cut short. L1's hour holds its times and then its name.
    const QStringList shortBox = d->shownTextOf(s.manager.findAppt(QStringLiteral("S1")), 0);
    QCOMPARE(shortBox.size(), 1);
    QVERIFY2(shortBox.first().startsWith(QLatin1String("Marg")), qPrintable(shortBox.first()));
    QCOMPARE(d->shownTextOf(s.manager.findAppt(QStringLiteral("L1")), 0), (QStringList{"13:00-14:00", "Jo Marsh"}));
    // Scrolling brings S1 into view, so its centre hits the box. The hint carries the full name
    // even though the box cuts it.
    d->scrollToTime(QTime(8, 0));
    QVERIFY(d->hintAt(s.rectOf(QStringLiteral("S1")).center()).contains(QLatin1String("Margaret Thompson-Whitfield of Long Lane")));

    // Eight visits in a day of the week view that has room for some.
    auto* week = static_cast<GlanceView*>(showView(s, 1));
    // Eight half-hour visits in a 160-pixel-high view cannot all show. The last line counts the
    // rest. For example, four lines are three visits plus "+5 more".
    week->resize(1400, 160);
    const QStringList lines = week->shownLinesOf(day.addDays(1));
    QVERIFY2(lines.size() >= 2 && lines.size() < 8, qPrintable(lines.join(QLatin1Char('|'))));
    QCOMPARE(lines.last(), QStringLiteral("+%1 more").arg(8 - (lines.size() - 1)));
    QCOMPARE(lines.first(), QStringLiteral("08:00-08:30 visit W0"));
    // A double click on a visit opens it in the editor; on "+N more", its day.
    QString opened;
    whileEditorShown(s, [&](AppointmentEditor* e) { opened = e->appointment()->id(); });
    int w0 = -1;
    // The visit is found by its accessible-style name rather than by position, so the test does
    // not rest on its index.
    for (int i = 0; i < week->visitCount(); ++i)
        if (week->visitName(i) == QLatin1String("08:00 to 08:30, visit W0"))
            w0 = i;
    QVERIFY(w0 >= 0);
    QTest::mouseDClick(week, Qt::LeftButton, {}, week->visitRect(w0).center());
    QCOMPARE(opened, QStringLiteral("W0"));
    // The "+N more" line is taken to sit one visit height plus two pixels below the last visit
    // drawn.
    const QRect more = week->visitRect(week->visitCount() - 1).translated(0, week->visitRect(w0).height() + 2);
    QTest::mouseDClick(week, Qt::LeftButton, {}, more.center());
    // Double-clicking "+N more" switches to the day page, on that day.
    QCOMPARE(s.ui<QTabWidget>("PageControl5")->currentIndex(), 0);
    QCOMPARE(d->currentDate(), day.addDays(1));
}

// The section worked from the keyboard: Tab through the tool bar as it reads, Today, the
// buttons' keys, the arrow keys and Tab over visits, and a date typed into the date box.
void TestScheduleView::keyboard()
{
    const QDate today = QDate::currentDate();
    Scheduling s([&](Scheduling& s) {
        addSpan(s, QStringLiteral("K1"), QDateTime(today, QTime(9, 0)), QDateTime(today, QTime(9, 59, 59)), {kAnn});
        addSpan(s, QStringLiteral("K2"), QDateTime(today, QTime(11, 0)), QDateTime(today, QTime(11, 59, 59)), {kAnn});
    });
    // The window is made active and waited for so that key presses reach the focused widgets.
    QApplication::setActiveWindow(&s.owner);
    QVERIFY(QTest::qWaitForWindowActive(&s.owner));
    Days* d = s.days();

    // Row by row, left to right, the section's HOME last.
    const QStringList bar{QStringLiteral("PrevDateButton"), QStringLiteral("GotoDatePicker"),
                          QStringLiteral("NextDateButton"), QStringLiteral("TodayButton"),
                          QStringLiteral("NewApptButton"),  QStringLiteral("EditApptButton"),
                          QStringLiteral("DeleteApptButton"), QStringLiteral("PrintButton"),
                          QStringLiteral("RepeatWeekButton"), QStringLiteral("CalendarFileButton"),
                          QStringLiteral("TimeIncCombo"),   QStringLiteral("ModeCombo"),
                          QStringLiteral("ViewSchedsButton"), QStringLiteral("HideSchedButton"),
                          QStringLiteral("ShareButton"),    QStringLiteral("ResourceCombo"),
                          QStringLiteral("DaysCombo"),      QStringLiteral("LMDButton1")};
    QStringList tabbed;
    QWidget* first = s.ui<QWidget>("PrevDateButton");
    QWidget* w = first;
    // Walks the whole focus chain once, from PrevDateButton back round to it. Each tool bar widget
    // is recorded the first time it is met, and other widgets are skipped, so the order of the
    // tool bar widgets is compared.
    do {
        if (bar.contains(w->objectName()) && !tabbed.contains(w->objectName()))
            tabbed << w->objectName();
        w = w->nextInFocusChain();
    } while (w != first);
    QCOMPARE(tabbed, bar);

    // Each button's tool tip ends with its shortcut in brackets.
    for (auto [name, keys] : {std::pair{"NewApptButton", "(<Ctrl> + N)"}, {"EditApptButton", "(<Ctrl> + E)"},
                              {"DeleteApptButton", "(<Delete>)"}, {"TodayButton", "(<Ctrl> + T)"}})
        QVERIFY2(s.ui<QPushButton>(name)->toolTip().endsWith(QLatin1String(keys)), name);

    // Today, by its key.
    s.view->setGotoDate(today.addDays(9));
    d->setFocus();
    QTest::keyClick(d, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(d->currentDate(), today);

    // The arrow keys move onto a visit, keep it while within it, and leave it after.
    d->setSelection(0, 17, 0, 17); // 08:30
    QTest::keyClick(d, Qt::Key_Down);
    QCOMPARE(d->selAppt() ? d->selAppt()->id() : QString(), QStringLiteral("K1"));
    QTest::keyClick(d, Qt::Key_Down);
    QCOMPARE(d->selAppt() ? d->selAppt()->id() : QString(), QStringLiteral("K1"));
    QString opened;
    whileEditorShown(s, [&](AppointmentEditor* e) { opened = e->appointment() ? e->appointment()->id() : QString(); });
    QTest::keyClick(d, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(opened, QStringLiteral("K1"));
    // The editor closed, the owner window is made active again so the next keys reach the grid.
    QApplication::setActiveWindow(&s.owner); // the offscreen desktop leaves the closed editor active
    // Down to 10:00 is past K1's end, so no visit is selected and editing only asks for one.
    QTest::keyClick(d, Qt::Key_Down);
    QVERIFY(!d->selAppt());
    s.view->onEditAppointmentClicked();
    QCOMPARE(s.scripted.messages.texts(), QStringList{"Please select an appointment to edit."});
    s.scripted.messages.clear();

    // Tab from visit to visit, then on out of the view; Delete asks about the one selected.
    d->setFocus();
    // Tab and Backtab step through visits in time order while focus stays in the grid.
    QTest::keyClick(d, Qt::Key_Tab);
    QCOMPARE(d->selAppt()->id(), QStringLiteral("K1"));
    QTest::keyClick(d, Qt::Key_Tab);
    QCOMPARE(d->selAppt()->id(), QStringLiteral("K2"));
    QTest::keyClick(d, Qt::Key_Backtab);
    QCOMPARE(d->selAppt()->id(), QStringLiteral("K1"));
    QTest::keyClick(d, Qt::Key_Delete);
    QCOMPARE(s.scripted.messages.texts(), QStringList{"Are you sure you want to delete the selected appointment?"});
    // No answer was queued, so the delete question takes its default, No, and both visits remain.
    QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM GroupAppt")), QStringLiteral("2")); // its default is No
    QTest::keyClick(d, Qt::Key_Tab);
    QCOMPARE(d->selAppt()->id(), QStringLiteral("K2"));
    // Tab from the last visit, K2, moves focus out of the grid.
    QTest::keyClick(d, Qt::Key_Tab);
    QVERIFY(!d->hasFocus());

    // A date typed into the date box is gone to when the typing ends, not at each digit.
    auto* picker = s.ui<QDateEdit>("GotoDatePicker");
    // The 28th is typed, or the 27th when today is the 28th, so the target always differs from
    // today. Both days exist in every month.
    const int day = today.day() == 28 ? 27 : 28;
    const QDate typed(today.year(), today.month(), day);
    picker->setFocus();
    picker->setSelectedSection(QDateTimeEdit::DaySection);
    // The first digit alone could already be read as a whole day, yet the view does not move. Only
    // Return ends the typing and goes to the date.
    QTest::keyClicks(picker, QString::number(day).left(1)); // the 2nd, on the way to the 2xth
    QCOMPARE(d->currentDate(), today);
    QTest::keyClicks(picker, QString::number(day).right(1));
    QCOMPARE(d->currentDate(), today);
    QTest::keyClick(picker, Qt::Key_Return);
    QCOMPARE(d->currentDate(), typed);
}

void TestScheduleView::screenReader_data()
{
    QTest::addColumn<int>("view");
    QTest::newRow("day view") << 0;
    QTest::newRow("week view") << 1;
    QTest::newRow("month view") << 2;
}

// Each view lists its visits by name to a screen reader, says which is selected, and
// opens one from the keyboard alone; the tool bar's lists are announced by their names.
void TestScheduleView::screenReader()
{
    QFETCH(int, view);
    const QDate today = QDate::currentDate();
    Scheduling s([&](Scheduling& s) {
        addSpan(s, QStringLiteral("A1"), QDateTime(today, QTime(8, 0)), QDateTime(today, QTime(8, 30)), {kAnn},
                QStringLiteral("Al Brook"));
        addSpan(s, QStringLiteral("A2"), QDateTime(today, QTime(9, 0)), QDateTime(today, QTime(10, 0)), {kAnn},
                QStringLiteral("Mary Jones"));
    });
    // The window is made active so that the Tab and Return presses reach the shown view.
    QApplication::setActiveWindow(&s.owner);
    QVERIFY(QTest::qWaitForWindowActive(&s.owner));
    QWidget* shown = showView(s, view);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(shown);
    QVERIFY(list);
    int found = -1;
    // Visits are named to a screen reader as start "to" end, a comma, then the description.
    for (int i = 0; i < list->childCount(); ++i)
        if (list->child(i)->text(QAccessible::Name) == QLatin1String("09:00 to 10:00, Mary Jones"))
            found = i;
    QVERIFY(found >= 0);
    QAccessibleInterface* visit = list->child(found);
    QCOMPARE(visit->role(), QAccessible::ListItem);
    QVERIFY(!visit->state().selected);

    shown->setFocus();
    // Tab is pressed at most once per child until A2 is selected. This bound keeps the loop finite
    // if it never is.
    for (int tabs = 0; tabs < list->childCount() && !visit->state().selected; ++tabs)
        QTest::keyClick(shown, Qt::Key_Tab);
    QVERIFY(visit->state().selected);
    QVERIFY(visit->state().focused);
    QString opened;
    whileEditorShown(s, [&](AppointmentEditor* e) { opened = e->appointment() ? e->appointment()->id() : QString(); });
    // Return on the selected visit opens it in the editor.
    QTest::keyClick(shown, Qt::Key_Return);
    QCOMPARE(opened, QStringLiteral("A2"));

    // Each list announces a spoken name of its own, and its current text as its value.
    for (auto [name, spoken] : {std::pair{"TimeIncCombo", "Time Increments"}, {"ModeCombo", "Display Mode"},
                                {"ResourceCombo", "Display Employee"}, {"DaysCombo", "Visible Days"}}) {
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(s.ui<QComboBox>(name));
        QCOMPARE(box->text(QAccessible::Name), QString::fromLatin1(spoken));
        QCOMPARE(box->text(QAccessible::Value), s.ui<QComboBox>(name)->currentText());
    }
}

// QTEST_MAIN supplies main() with the application object the widgets need. Q_OBJECT is declared in
// this .cpp, so its moc output is included below.
QTEST_MAIN(TestScheduleView)
#include "tst_scheduleview.moc"
