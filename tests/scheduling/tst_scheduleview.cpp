// The Scheduling section on its real widgets: the tool bar's handlers, the day view's
// rows, dates, selection and mouse work, and the week and month views, over a real
// database through the schedule manager and the appointment store.
#include "SchedulingFixture.h"
#include "database/RTData.h"
#include "scheduling/DaysView.h"
#include "scheduling/GlanceViews.h"
#include "scheduling/ScheduleDialogs.h"
#include "scheduling/ScheduleView.h"
#include "scheduling/core/AppointmentStore.h"
#include "scheduling/core/StoreQueries.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <functional>

using rwtest::Scheduling;
using rwtest::columns;


class TestScheduleView : public QObject
{
    Q_OBJECT
private slots:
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
};

void TestScheduleView::startsAsStartUpLeavesIt()
{
    Scheduling s;
    Days* d = s.days();
    QCOMPARE(d->ActiveTemplate(), Days::Template::agtLinear);
    QCOMPARE(d->LinearName(), QStringLiteral("Ann Lee"));
    QCOMPARE(d->LinearDayCount(), 1);
    QCOMPARE(d->LinearStartDate(), QDate::currentDate());
    QCOMPARE(d->Granularity(), 30);
    // The whole day, opened at the working day's start (06:00 until the section is entered).
    QCOMPARE(d->GridStartTime(), QTime(0, 0));
    QCOMPARE(d->topTime(), QTime(6, 0));
    QCOMPARE(d->CompNames(), QStringList{"Ann Lee"});
    QCOMPARE(s.view->JvTFWeeks1()->SchedNames(), QStringList{"Ann Lee"});
    QCOMPARE(s.ui<QComboBox>("TimeIncCombo")->currentText(), QStringLiteral("30 mins"));
    QVERIFY(!s.ui<QPushButton>("ViewSchedsButton")->isVisibleTo(s.view));
    QVERIFY(s.ui<QComboBox>("ResourceCombo")->isVisibleTo(s.view));
    QCOMPARE(s.manager.employeeNumber(QStringLiteral("Bob Bell")), std::optional<int>(2));
}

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

void TestScheduleView::granularity()
{
    QFETCH(int, asked);
    QFETCH(int, taken);
    TJvTFScheduleManager m;
    Days d(&m);
    d.setGranularity(asked);
    QCOMPARE(d.Granularity(), taken);
}

void TestScheduleView::rowTimes()
{
    TJvTFScheduleManager m;
    Days d(&m);
    d.setGridStartTime(QTime(6, 0));
    d.setGranularity(30);
    QCOMPARE(d.RowStartTime(0), QTime(6, 0));
    QCOMPARE(d.RowStartTime(6), QTime(9, 0));
    QCOMPARE(d.RowEndTime(6), QTime(9, 29, 59));
    QCOMPARE(d.rowCount(), 36);
    QCOMPARE(d.RowEndTime(35), QTime(23, 59, 59));
    QCOMPARE(d.RowStartTime(500), QTime(23, 59, 59, 999)); // capped
    d.setGranularity(60);
    d.setGridStartTime(QTime(0, 0));
    QCOMPARE(d.rowCount(), 24);
}

void TestScheduleView::incrementListFollowsTheView()
{
    Scheduling s;
    auto* list = s.ui<QComboBox>("TimeIncCombo");
    s.choose("TimeIncCombo", 3);
    QCOMPARE(s.days()->Granularity(), 15);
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
    s.choose("DaysCombo", 2); // 7 days
    if (group)
        s.choose("ModeCombo", 1);
    s.ui<QDateEdit>("GotoDatePicker")->setDate(mar3);
    Days* d = s.days();
    QCOMPARE(d->currentDate(), mar3);
    if (!group)
        QCOMPARE(columns(d).first(), QStringLiteral("Ann Lee 3/3"));
    QCOMPARE(columns(d).last(), group ? QStringLiteral("Ann Lee 3/3") : QStringLiteral("Ann Lee 9/3"));
    QTest::mouseClick(s.ui<QPushButton>("NextDateButton"), Qt::LeftButton);
    QCOMPARE(d->currentDate(), mar3.addDays(1));
    QCOMPARE(s.ui<QDateEdit>("GotoDatePicker")->date(), mar3.addDays(1));
    QCOMPARE(s.view->JvTFWeeks1()->DisplayDate(), mar3.addDays(1));
    QCOMPARE(s.view->JvTFMonths1()->DisplayDate(), mar3.addDays(1));
    if (!group)
        QCOMPARE(columns(d).first() + QLatin1Char('|') + columns(d).last(), QStringLiteral("Ann Lee 4/3|Ann Lee 10/3"));
    QTest::mouseClick(s.ui<QPushButton>("PrevDateButton"), Qt::LeftButton);
    QTest::mouseClick(s.ui<QPushButton>("PrevDateButton"), Qt::LeftButton);
    QCOMPARE(d->currentDate(), mar3.addDays(-1));
    QCOMPARE(group ? d->CompDate() : d->LinearStartDate(), mar3.addDays(-1));
    QCOMPARE(s.view->JvTFWeeks1()->DisplayDate(), mar3.addDays(-1));
}

void TestScheduleView::modesShowTheirSchedules()
{
    Scheduling s;
    s.days()->setCompNames({QStringLiteral("Bob Bell"), QStringLiteral("Cy Cole")});
    s.choose("ModeCombo", 1);
    QCOMPARE(s.days()->ActiveTemplate(), Days::Template::agtComparative);
    QCOMPARE(s.days()->grouping(), Days::Grouping::grDate);
    const QString today = QDate::currentDate().toString(QStringLiteral("d/M"));
    QCOMPARE(columns(s.days()), (QStringList{"Bob Bell " + today, "Cy Cole " + today}));
    QVERIFY(s.ui<QPushButton>("HideSchedButton")->isVisibleTo(s.view));
    QVERIFY(!s.ui<QComboBox>("DaysCombo")->isVisibleTo(s.view));
    // The week view does not follow the mode.
    QCOMPARE(s.view->JvTFWeeks1()->SchedNames(), QStringList{"Ann Lee"});
    s.choose("ModeCombo", 0);
    QCOMPARE(columns(s.days()), QStringList{"Ann Lee " + today});
}

void TestScheduleView::hideSchedules()
{
    Scheduling s;
    s.days()->setCompNames({QStringLiteral("Ann Lee"), QStringLiteral("Bob Bell"), QStringLiteral("Cy Cole")});
    s.choose("ModeCombo", 1);
    QTest::mouseClick(s.ui<QPushButton>("HideSchedButton"), Qt::LeftButton);
    QCOMPARE(s.scripted.messages.texts(), QStringList{"Please select a schedule to hide."});
    QCOMPARE(s.scripted.messages.shown.last().type, MsgType::Information);
    s.days()->setSelection(1, 4, 2, 6);
    QTest::mouseClick(s.ui<QPushButton>("HideSchedButton"), Qt::LeftButton);
    QCOMPARE(s.days()->CompNames(), QStringList{"Ann Lee"});
    // Hiding the last one leaves no columns; the dialog's ticks are not touched.
    s.days()->setSelection(0, 0, 0, 0);
    QTest::keyClick(s.days(), Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(s.days()->colCount(), 0);
    QCOMPARE(s.services.visibleResources->ticked(), QStringList{"Ann Lee"});
}

void TestScheduleView::enteringReadsWorkingHours()
{
    Scheduling s;
    QVERIFY(s.view->enter());
    QCOMPARE(s.days()->DayStart(), QTime(0, 0)); // an empty settings table
    s.exec(QStringLiteral("INSERT INTO settings (CompanyName, StartTime, EndTime) VALUES ('A', '08:00:00', '17:30:00')"));
    s.data.TableSettings()->refresh();
    QVERIFY(s.view->enter());
    QCOMPARE(s.days()->DayStart(), QTime(8, 0));
    QCOMPARE(s.days()->PrimeTimeStart(), QTime(8, 0));
    QCOMPARE(s.days()->PrimeTimeEnd(), QTime(17, 30));
    QCOMPARE(s.days()->GridStartTime(), QTime(0, 0)); // the grid keeps the whole day
    QCOMPARE(s.days()->topTime(), QTime(8, 0));        // shown from the working day's start
}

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
    QVERIFY(a.right() < b.left()); // side by side
    QVERIFY(b.top() > a.top() && b.top() < a.bottom());
    QVERIFY(c.width() > a.width() * 1.8); // alone, the whole column
    QVERIFY(c.top() > b.bottom());
}

void TestScheduleView::mouseMovesResizesAndShares()
{
    const QDate today = QDate::currentDate();
    Scheduling s([today](Scheduling& s) {
        s.addStored(QStringLiteral("M1"), today, QStringLiteral("09:00:00"), QStringLiteral("09:59:59"), {"Ann Lee"});
    });
    s.days()->setCompNames({QStringLiteral("Ann Lee"), QStringLiteral("Bob Bell")});
    s.choose("ModeCombo", 1);
    Days* d = s.days();
    QWidget* vp = d->viewport();
    // Moved down two rows of 30 minutes in the same column.
    QRect r = s.rectOf(QStringLiteral("M1"));
    QVERIFY(!r.isNull());
    const int rowH = d->cellRect(0, 1).top() - d->cellRect(0, 0).top();
    QPoint grab = r.center();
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
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ControlModifier, bob);
    QCOMPARE(s.value(QStringLiteral("SELECT group_concat(SchedName, ',') FROM (SELECT SchedName FROM GroupLink "
                                    "WHERE ApptID = 'M1' ORDER BY SchedName)")),
             QStringLiteral("Ann Lee,Bob Bell"));
    QCOMPARE(s.value(QStringLiteral("SELECT StartTime FROM GroupAppt WHERE ApptID = 'M1'")), QStringLiteral("10:00:00"));
    // Resized: its bottom handle dragged down one row.
    r = s.rectOf(QStringLiteral("M1"));
    const QPoint bottom(r.center().x(), r.bottom());
    QTest::mousePress(vp, Qt::LeftButton, {}, bottom);
    QTest::mouseMove(vp, bottom + QPoint(0, rowH / 2));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, bottom + QPoint(0, rowH));
    QCOMPARE(s.value(QStringLiteral("SELECT EndTime FROM GroupAppt WHERE ApptID = 'M1'")), QStringLiteral("11:29:59"));
    QVERIFY(s.scripted.messages.texts().isEmpty());
}

void TestScheduleView::quickEntryMakesAnAppointment()
{
    Scheduling s;
    Days* d = s.days();
    d->setSelection(0, 18, 0, 19); // 09:00 to 09:59:59 today
    d->setFocus();
    QTest::keyClicks(d, QStringLiteral("M"));
    auto* editor = d->findChild<QLineEdit*>(QStringLiteral("ApptTextEditor"));
    QVERIFY(editor);
    QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM GroupAppt")), QStringLiteral("0")); // nothing yet
    QTest::keyClicks(editor, QStringLiteral("eeting"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(s.value(QStringLiteral("SELECT Description || ' ' || StartTime || '-' || EndTime FROM GroupAppt")),
             QStringLiteral("Meeting 09:00:00-09:59:59"));
    QCOMPARE(s.value(QStringLiteral("SELECT SchedName FROM GroupLink")), QStringLiteral("Ann Lee"));
    QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM appointment")), QStringLiteral("0"));
    // Given up with Escape: nothing is written.
    d->setSelection(0, 22, 0, 22);
    d->setSelAppt(nullptr);
    QTest::keyClicks(d, QStringLiteral("x"));
    editor = d->findChild<QLineEdit*>(QStringLiteral("ApptTextEditor"));
    QVERIFY(editor && editor->isVisible());
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM GroupAppt")), QStringLiteral("1"));
    QCOMPARE(s.manager.appts().size(), 1);
}

void TestScheduleView::weekAndMonthViews()
{
    Scheduling s;
    const QDate mar5(2025, 3, 5); // a Wednesday
    s.addStored(QStringLiteral("W1"), mar5, QStringLiteral("09:00:00"), QStringLiteral("10:00:00"), {"Ann Lee"});
    s.addStored(QStringLiteral("W2"), mar5, QStringLiteral("08:00:00"), QStringLiteral("08:30:00"),
                {"Ann Lee", "Bob Bell"});
    s.addStored(QStringLiteral("W3"), QDate(2025, 3, 20), QStringLiteral("12:00:00"), QStringLiteral("13:00:00"),
                {"Bob Bell"});
    TJvTFGlance* week = s.view->JvTFWeeks1();
    TJvTFGlance* month = s.view->JvTFMonths1();
    s.ui<QDateEdit>("GotoDatePicker")->setDate(mar5);
    QCOMPARE(week->dates().first(), QDate(2025, 3, 2)); // from Sunday
    QCOMPARE(week->dates().size(), 7);
    QCOMPARE(week->linesOf(mar5), (QStringList{"08:00-08:30 visit W2", "09:00-10:00 visit W1"}));
    month->setSchedNames({QStringLiteral("Ann Lee"), QStringLiteral("Bob Bell")});
    QCOMPARE(month->dates().size(), 42);
    QCOMPARE(month->title(), QLocale().toString(mar5, QStringLiteral("MMMM yyyy")));
    // A shared appointment once, under the first name that shows it.
    QCOMPARE(month->linesOf(mar5), (QStringList{"Ann Lee: 08:00-08:30 visit W2", "Ann Lee: 09:00-10:00 visit W1"}));
    QCOMPARE(month->linesOf(QDate(2025, 3, 20)), QStringList{"Bob Bell: 12:00-13:00 visit W3"});
    // A double click does nothing.
    QTest::mouseDClick(week, Qt::LeftButton);
    QVERIFY(s.scripted.messages.texts().isEmpty());
}

QTEST_MAIN(TestScheduleView)
#include "tst_scheduleview.moc"
