// The scheduling core without a window: the identifier and period rules, the schedule
// manager's loading in batches and its posting rules, and the appointment store on a
// real database.
#include "TestSupport.h"
#include "database/Query.h"
#include "scheduling/core/AppointmentStore.h"
#include "scheduling/core/Clashes.h"
#include "scheduling/core/Lanes.h"
#include "scheduling/core/VisitNotices.h"
#include "scheduling/core/WeekRepeat.h"
#include "database/ServerNotices.h"

#include <QTimeZone>
#include "scheduling/core/StoreQueries.h"

#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace rw;
using namespace rw::sched;

namespace {

// A manager with its store on a fresh agency, counting what reaches the tables.
struct Store
{
    rwtest::TempAgency agency;
    StoreQueries queries;
    ScheduleManager manager;
    std::unique_ptr<AppointmentStore> store;
    QStringList batches;
    int posts = 0;
    int deletes = 0;

    Store()
    {
        agency.createDatabase();
        for (Query* q : queries.all())
            q->setDatabaseName(agency.data());
        store = std::make_unique<AppointmentStore>(&queries, &manager);
        // Watch the events on their way to the store.
        auto load = manager.onLoadBatch;
        manager.onLoadBatch = [this, load](const QStringList& n, const QDate& a, const QDate& b) {
            batches << QStringLiteral("%1 %2..%3")
                           .arg(n.join(QStringLiteral(", ")), a.toString(QStringLiteral("d/M")), b.toString(QStringLiteral("d/M")));
            load(n, a, b);
        };
        auto post = manager.onPostAppt;
        manager.onPostAppt = [this, post](Appointment* a) {
            ++posts;
            post(a);
        };
        auto del = manager.onDeleteAppt;
        manager.onDeleteAppt = [this, del](Appointment* a) {
            ++deletes;
            del(a);
        };
    }
    void exec(const QString& sql) const { Database::exec(agency.data(), sql); }
    QString value(const QString& sql) const
    {
        QSqlQuery q(Database::connection(agency.data()));
        if (!rwtest::exec(q, sql) || !q.next())
            return QStringLiteral("<none>");
        return q.value(0).toString();
    }
    QString links(const QString& id) const
    {
        return value(QStringLiteral("SELECT group_concat(SchedName, ',') FROM (SELECT SchedName FROM GroupLink "
                                    "WHERE ApptID = '%1' ORDER BY SchedName) AS links")
                         .arg(id));
    }
    void addStored(const QString& id, const QString& start, const QString& end, const QStringList& scheds) const
    {
        exec(QStringLiteral("INSERT INTO GroupAppt VALUES ('%1', '%2', '%3', '%4', '%5', 'text %1', 1, 15)")
                 .arg(id, start.left(10), start.mid(11), end.left(10), end.mid(11)));
        for (const QString& s : scheds)
            exec(QStringLiteral("INSERT INTO GroupLink VALUES ('%1', '%2')").arg(s, id));
    }
    // The schedules one view needs: one name over a run of dates.
    void need(const QObject* view, const QString& name, const QDate& first, int days)
    {
        QList<SchedKey> keys;
        for (int d = 0; d < days; ++d)
            keys.append({name, first.addDays(d)});
        manager.setNeeds(view, keys);
    }
};

const QDate kMar9(2025, 3, 9), kMar10(2025, 3, 10);

} // namespace

class TestSchedCore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RW_SKIP_WITHOUT_SERVER(); }
    void identifiers();
    void periodRule_data();
    void periodRule();
    void batches();
    void sharedAppointmentIsReadOnce();
    void groupLoadsOnlyItsNames_data();
    void groupLoadsOnlyItsNames();
    void saving();
    void savingFailsWhole();
    void deleting();
    void postingRules();
    void badStoredPeriodStopsTheLoad();
    void makeApptRefusesALoadedId();
    void releasedSchedulesLetAppointmentsGo();
    void reloadingTouchedSchedules();
    void visitNotices_data();
    void visitNotices();
    void anotherDeskOnTheServer();
    void listeningOutlivesALostConnection();
    void clashes_data();
    void clashes();
    void lanes_data();
    void lanes();
    void repeatWeek();
    void repeatWeekWritesAllOrNothing_data();
    void repeatWeekWritesAllOrNothing();
    void repeatWeekOverTheClockChange();
};

void TestSchedCore::identifiers()
{
    // Noon on 1 January 2010 is day 40179.5.
    const QDateTime noon(QDate(2010, 1, 1), QTime(12, 0));
    const QString id = makeApptId(noon, 1, QLocale(QLocale::English));
    QVERIFY2(QRegularExpression(QStringLiteral("^40179\\.5[A-Y]{5}$")).match(id).hasMatch(), qPrintable(id));
    QVERIFY(makeApptId(noon, 1, QLocale(QLocale::German)).startsWith(QStringLiteral("40179,5")));
    // Fifteen significant digits at most; trailing zeros dropped.
    const QString precise = makeApptId(QDateTime(QDate(2025, 3, 9), QTime(9, 17, 31, 123)), 2, QLocale::c());
    QVERIFY2(QRegularExpression(QStringLiteral("^45725\\.\\d{1,10}[A-Y]{5}$")).match(precise).hasMatch(), qPrintable(precise));
    QVERIFY(precise.size() <= 21);
    QCOMPARE(makeApptId(QDateTime(QDate(2025, 3, 9), QTime(0, 0)), 3, QLocale::c()).left(5), QStringLiteral("45725"));
    // Made one after the other, as in one tick of the clock: no Z, all different.
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString made = makeApptId();
        QVERIFY(!made.contains(QLatin1Char('Z')));
        seen.insert(made.right(5));
    }
    QVERIFY(seen.size() > 490);
}

void TestSchedCore::periodRule_data()
{
    QTest::addColumn<QDate>("startDate");
    QTest::addColumn<QTime>("startTime");
    QTest::addColumn<QDate>("endDate");
    QTest::addColumn<QTime>("endTime");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::addColumn<QTime>("storedEnd");
    const QDate d(2025, 3, 9);
    QTest::newRow("an ordinary visit") << d << QTime(9, 0) << d << QTime(10, 0) << "" << QTime(10, 0);
    QTest::newRow("ending at midnight: the end of the day") << d << QTime(22, 0) << d << QTime(0, 0) << ""
                                                            << QTime(23, 59, 59);
    QTest::newRow("just after midnight counts as midnight") << d << QTime(22, 0) << d << QTime(0, 0, 0, 999) << ""
                                                            << QTime(23, 59, 59);
    QTest::newRow("one second after midnight is kept") << d << QTime(0, 0) << d << QTime(0, 0, 1) << "" << QTime(0, 0, 1);
    QTest::newRow("equal times on one date") << d << QTime(9, 0) << d << QTime(9, 0) << "Invalid start and end times"
                                             << QTime();
    QTest::newRow("end before start on one date") << d << QTime(10, 0) << d << QTime(9, 0)
                                                  << "Invalid start and end times" << QTime();
    QTest::newRow("end date before start date") << d << QTime(9, 0) << d.addDays(-1) << QTime(10, 0)
                                                << "Invalid start and end dates" << QTime();
    QTest::newRow("over two days, any times") << d << QTime(22, 0) << d.addDays(1) << QTime(6, 0) << "" << QTime(6, 0);
}

void TestSchedCore::periodRule()
{
    QFETCH(QDate, startDate);
    QFETCH(QTime, startTime);
    QFETCH(QDate, endDate);
    QFETCH(QTime, endTime);
    QFETCH(QString, refusal);
    QFETCH(QTime, storedEnd);
    ScheduleManager manager;
    Appointment* a = manager.makeAppointment(QStringLiteral("P1"));
    a->setPeriod(QDate(2000, 1, 1), QTime(1, 0), QDate(2000, 1, 1), QTime(2, 0));
    try {
        a->setPeriod(startDate, startTime, endDate, endTime);
        QVERIFY2(refusal.isEmpty(), "accepted a period that breaks the rule");
        QCOMPARE(a->endTime(), storedEnd);
        QCOMPARE(a->startDate(), startDate);
    } catch (const ScheduleError& e) {
        QCOMPARE(e.text(), refusal);
        QCOMPARE(a->startDate(), QDate(2000, 1, 1)); // the period stays as it was
        QCOMPARE(a->endTime(), QTime(2, 0));
    }
}

void TestSchedCore::batches()
{
    Store s;
    s.addStored(QStringLiteral("A1"), QStringLiteral("2025-03-09 22:00:00"), QStringLiteral("2025-03-10 06:00:00"),
                {QStringLiteral("Ann Lee")});
    s.addStored(QStringLiteral("A2"), QStringLiteral("2025-03-10 09:00:00"), QStringLiteral("2025-03-10 10:00:00"),
                {QStringLiteral("Ann Lee")});
    // A fortnight's stay that began a week before, a visit of the 9th alone and one of
    // the 11th: none of them touches the 10th but the stay.
    s.addStored(QStringLiteral("A3"), QStringLiteral("2025-03-03 10:00:00"), QStringLiteral("2025-03-17 10:00:00"),
                {QStringLiteral("Ann Lee")});
    s.addStored(QStringLiteral("A4"), QStringLiteral("2025-03-09 09:00:00"), QStringLiteral("2025-03-09 10:00:00"),
                {QStringLiteral("Ann Lee")});
    s.addStored(QStringLiteral("A5"), QStringLiteral("2025-03-11 00:00:00"), QStringLiteral("2025-03-11 01:00:00"),
                {QStringLiteral("Ann Lee")});
    QObject one, two;
    // A one-day batch for the 10th brings every visit that touches the day: the night
    // that began on the 9th shows on the 10th, and the stay too.
    s.need(&one, QStringLiteral("Ann Lee"), kMar10, 1);
    QCOMPARE(s.batches, QStringList{"Ann Lee 10/3..10/3"});
    for (const char* id : {"A1", "A2", "A3"})
        QVERIFY2(s.manager.schedule(QStringLiteral("Ann Lee"), kMar10)->appts().contains(s.manager.findAppt(QString::fromLatin1(id))), id);
    QCOMPARE(s.manager.schedule(QStringLiteral("Ann Lee"), kMar10)->appts().size(), 3);
    // Another view asks for the 9th and 10th: only the 9th is not loaded, one batch.
    s.need(&two, QStringLiteral("Ann Lee"), kMar9, 2);
    QCOMPARE(s.batches.last(), QStringLiteral("Ann Lee 9/3..9/3"));
    // Released and asked for over both days at once: the night comes with it.
    s.manager.releaseNeeds(&one);
    s.manager.releaseNeeds(&two);
    s.batches.clear();
    s.need(&one, QStringLiteral("Ann Lee"), kMar9, 2);
    QCOMPARE(s.batches, QStringList{"Ann Lee 9/3..10/3"});
    Appointment* night = s.manager.findAppt(QStringLiteral("A1"));
    QVERIFY(night);
    QCOMPARE(night->start(), QDateTime(kMar9, QTime(22, 0)));
    QCOMPARE(night->description(), QStringLiteral("text A1"));
    QVERIFY(night->alarmEnabled());
    QCOMPARE(night->alarmAdvance(), 15);
    QVERIFY(!night->modified()); // what is loaded is not a change
    QCOMPARE(s.posts, 0);
    // It stands on both days' schedules.
    QVERIFY(s.manager.schedule(QStringLiteral("Ann Lee"), kMar9)->appts().contains(night));
    QVERIFY(s.manager.schedule(QStringLiteral("Ann Lee"), kMar10)->appts().contains(night));
    // Names that lack the same run of dates load together, in one batch; each run of
    // consecutive dates is a batch of its own.
    s.batches.clear();
    s.manager.setNeeds(&two, {{QStringLiteral("Bob Bell"), kMar9}, {QStringLiteral("Bob Bell"), kMar10},
                              {QStringLiteral("Cy Cole"), kMar9}, {QStringLiteral("Cy Cole"), kMar10},
                              {QStringLiteral("Bob Bell"), kMar10.addDays(5)}, {QStringLiteral("Di Dodd"), kMar9}});
    QCOMPARE(s.batches, (QStringList{"Di Dodd 9/3..9/3", "Bob Bell, Cy Cole 9/3..10/3", "Bob Bell 15/3..15/3"}));
}

// A group brings the visits on its names with all their links, and nothing else of the
// day, however many names it has (a large group reads the whole day and keeps its own).
void TestSchedCore::groupLoadsOnlyItsNames_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("a few carers") << 7;
    QTest::newRow("a large group") << 90;
}

void TestSchedCore::groupLoadsOnlyItsNames()
{
    QFETCH(int, size);
    Store s;
    QStringList group;
    for (int i = 0; i < size; ++i)
        group << QStringLiteral("Carer %1").arg(i);
    s.addStored(QStringLiteral("V1"), QStringLiteral("2025-03-09 09:00:00"), QStringLiteral("2025-03-09 10:00:00"),
                {QStringLiteral("Carer 3")});
    s.addStored(QStringLiteral("V2"), QStringLiteral("2025-03-09 09:00:00"), QStringLiteral("2025-03-09 10:00:00"),
                {QStringLiteral("Outsider")});
    s.addStored(QStringLiteral("V3"), QStringLiteral("2025-03-09 11:00:00"), QStringLiteral("2025-03-09 12:00:00"),
                {QStringLiteral("Outsider"), QStringLiteral("Carer 5")});
    s.addStored(QStringLiteral("V4"), QStringLiteral("2025-03-10 09:00:00"), QStringLiteral("2025-03-10 10:00:00"),
                {QStringLiteral("Carer 6")});
    // Over midnight into the day, and one of other letters than the group's.
    s.addStored(QStringLiteral("V5"), QStringLiteral("2025-03-08 22:00:00"), QStringLiteral("2025-03-09 01:00:00"),
                {QStringLiteral("Carer 4")});
    s.addStored(QStringLiteral("V6"), QStringLiteral("2025-03-09 13:00:00"), QStringLiteral("2025-03-09 14:00:00"),
                {QStringLiteral("carer 3")});
    QObject view;
    QList<SchedKey> keys;
    for (const QString& name : std::as_const(group))
        keys.append({name, kMar9});
    s.manager.setNeeds(&view, keys);
    QStringList loaded;
    for (Appointment* a : s.manager.appts())
        loaded << a->id() + QLatin1Char(' ') + a->scheduleNames().join(QLatin1Char(','));
    loaded.sort();
    QCOMPARE(loaded, (QStringList{"V1 Carer 3", "V3 Outsider,Carer 5", "V5 Carer 4"}));
    QCOMPARE(s.manager.schedule(QStringLiteral("Carer 5"), kMar9)->appts().size(), 1);
    QCOMPARE(s.manager.schedule(QStringLiteral("Carer 4"), kMar9)->appts().size(), 1);
}

void TestSchedCore::sharedAppointmentIsReadOnce()
{
    Store s;
    s.addStored(QStringLiteral("S1"), QStringLiteral("2025-03-09 09:00:00"), QStringLiteral("2025-03-09 10:00:00"),
                {QStringLiteral("Ann Lee"), QStringLiteral("Bob Bell")});
    // Bob Bell's own visits before and after it.
    s.addStored(QStringLiteral("B2"), QStringLiteral("2025-03-09 11:00:00"), QStringLiteral("2025-03-09 12:00:00"),
                {QStringLiteral("Bob Bell")});
    s.addStored(QStringLiteral("B0"), QStringLiteral("2025-03-09 08:00:00"), QStringLiteral("2025-03-09 08:30:00"),
                {QStringLiteral("Bob Bell")});
    QObject view;
    s.need(&view, QStringLiteral("Ann Lee"), kMar9, 1);
    Appointment* a = s.manager.findAppt(QStringLiteral("S1"));
    QVERIFY(a);
    QCOMPARE(a->scheduleNames(), (QStringList{"Ann Lee", "Bob Bell"}));
    QVERIFY(a->isShared());
    // Changed in memory but not saved: a batch of the second schedule finds it loaded
    // and does not read it again.
    s.manager.setNeeds(&view, {});
    s.need(&view, QStringLiteral("Ann Lee"), kMar9, 1);
    a = s.manager.findAppt(QStringLiteral("S1"));
    s.exec(QStringLiteral("UPDATE GroupAppt SET Description = 'changed behind' WHERE ApptID = 'S1'"));
    s.manager.setNeeds(&view, {{QStringLiteral("Ann Lee"), kMar9}, {QStringLiteral("Bob Bell"), kMar9}});
    QCOMPARE(s.manager.findAppt(QStringLiteral("S1")), a);
    QCOMPARE(a->description(), QStringLiteral("text S1"));
    // The one already loaded and the batch's own stand on the schedule in order of start.
    QStringList bob;
    for (const Appointment* b : s.manager.schedule(QStringLiteral("Bob Bell"), kMar9)->appts())
        bob << b->id();
    QCOMPARE(bob, (QStringList{"B0", "S1", "B2"}));
}

void TestSchedCore::saving()
{
    Store s;
    QObject view;
    s.need(&view, QStringLiteral("Ann Lee"), kMar9, 1);
    Appointment* a = s.manager.makeAppointment(QStringLiteral("N1"));
    a->beginChange();
    a->setPeriod(kMar9, QTime(9, 0), kMar9, QTime(9, 59, 59));
    a->setDescription(QStringLiteral("Visit"));
    a->addScheduleName(QStringLiteral("Ann Lee"));
    a->addScheduleName(QStringLiteral("Bob Bell"));
    a->addScheduleName(QStringLiteral("Cy Cole"));
    QCOMPARE(s.posts, 0);
    a->endChange();
    QCOMPARE(s.posts, 1); // the bracket posts once
    // A new appointment's row is appended, its links written.
    QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM GroupAppt WHERE ApptID = 'N1'")), QStringLiteral("1"));
    QCOMPARE(s.value(QStringLiteral("SELECT StartTime || '-' || EndTime FROM GroupAppt")), QStringLiteral("09:00:00-09:59:59"));
    QCOMPARE(s.links(QStringLiteral("N1")), QStringLiteral("Ann Lee,Bob Bell,Cy Cole"));
    QVERIFY(s.manager.schedule(QStringLiteral("Ann Lee"), kMar9)->appts().contains(a));
    // Saved again: the same row edited; a name removed takes exactly its link.
    a->removeScheduleName(QStringLiteral("Bob Bell"));
    QCOMPARE(s.posts, 2); // outside a bracket: at once
    QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM GroupAppt")), QStringLiteral("1"));
    QCOMPARE(s.links(QStringLiteral("N1")), QStringLiteral("Ann Lee,Cy Cole"));
    a->setAlarmAdvance(-5); // never negative
    QCOMPARE(s.value(QStringLiteral("SELECT AlarmAdvance FROM GroupAppt")).toDouble(), 0.0);
    // No names at all: the row stays and no link, so no batch finds it again.
    a->replaceScheduleNames({});
    QCOMPARE(s.links(QStringLiteral("N1")), QString());
    QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM GroupAppt")), QStringLiteral("1"));
}

// A link that cannot be written leaves the appointment as it was stored: its old row and
// its old links, and the engine's reason in the error.
void TestSchedCore::savingFailsWhole()
{
    Store s;
    QObject view;
    s.addStored(QStringLiteral("F1"), QStringLiteral("2025-03-09 09:00:00"), QStringLiteral("2025-03-09 10:00:00"),
                {QStringLiteral("Ann Lee")});
    s.need(&view, QStringLiteral("Ann Lee"), kMar9, 1);
    Appointment* a = s.manager.findAppt(QStringLiteral("F1"));
    QVERIFY(a);
    s.exec(rwtest::refusingTrigger(QStringLiteral("no_bob"), QStringLiteral("GroupLink"),
                                   QStringLiteral("NEW.SchedName = 'Bob Bell'"), QStringLiteral("refused by the test")));
    try {
        a->beginChange();
        a->setDescription(QStringLiteral("new text"));
        a->replaceScheduleNames({QStringLiteral("Ann Lee"), QStringLiteral("Bob Bell")});
        a->endChange();
        QFAIL("the save did not fail");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("refused by the test")), qPrintable(e.text()));
    }
    QCOMPARE(s.value(QStringLiteral("SELECT Description FROM GroupAppt")), QStringLiteral("text F1"));
    QCOMPARE(s.links(QStringLiteral("F1")), QStringLiteral("Ann Lee"));
    QVERIFY(a->modified()); // a later post tries again
}

void TestSchedCore::deleting()
{
    Store s;
    QObject view;
    s.addStored(QStringLiteral("D1"), QStringLiteral("2025-03-09 09:00:00"), QStringLiteral("2025-03-09 10:00:00"),
                {QStringLiteral("Ann Lee"), QStringLiteral("Bob Bell")});
    s.exec(QStringLiteral("INSERT INTO appointment VALUES ('D1', 3, 'Client', 1)"));
    s.need(&view, QStringLiteral("Ann Lee"), kMar9, 1);
    Appointment* a = s.manager.findAppt(QStringLiteral("D1"));
    s.manager.discardAppointment(a);
    QCOMPARE(s.deletes, 1);
    QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM GroupAppt")), QStringLiteral("0"));
    QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM GroupLink")), QStringLiteral("0"));
    QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM appointment")), QStringLiteral("1")); // not the store's
    QVERIFY(!s.manager.findAppt(QStringLiteral("D1")));
    QVERIFY(s.manager.schedule(QStringLiteral("Ann Lee"), kMar9)->appts().isEmpty());
    QCOMPARE(s.posts, 0);
}

void TestSchedCore::postingRules()
{
    Store s;
    Appointment* a = s.manager.makeAppointment(QStringLiteral("R1"));
    a->setDescription(QStringLiteral("one"));
    QCOMPARE(s.posts, 1); // outside a bracket, each change at once
    a->setDescription(QStringLiteral("one"));
    QCOMPARE(s.posts, 1); // the same value is no change
    a->addScheduleName(QStringLiteral("Ann Lee"));
    a->addScheduleName(QStringLiteral("Ann Lee"));
    QCOMPARE(s.posts, 2);
    a->removeScheduleName(QStringLiteral("Nobody"));
    QCOMPARE(s.posts, 2);
    a->beginChange();
    a->setAlarmEnabled(true);
    a->setAlarmAdvance(30);
    QVERIFY(a->modified());
    QCOMPARE(s.posts, 2);
    a->endChange();
    QCOMPARE(s.posts, 3);
    QVERIFY(!a->modified());
    a->beginChange();
    a->endChange(); // nothing changed: nothing posted
    QCOMPARE(s.posts, 3);
    // Posting all posts only what was changed.
    a->beginChange();
    a->setDescription(QStringLiteral("two"));
    s.manager.postAllAppointments();
    QCOMPARE(s.posts, 4);
    QVERIFY(!a->inChange()); // posting ends an open bracket
    s.manager.postAllAppointments();
    QCOMPARE(s.posts, 4);
}

void TestSchedCore::badStoredPeriodStopsTheLoad()
{
    Store s;
    s.addStored(QStringLiteral("B0"), QStringLiteral("2025-03-09 08:00:00"), QStringLiteral("2025-03-09 09:00:00"),
                {QStringLiteral("Ann Lee")});
    s.addStored(QStringLiteral("B1"), QStringLiteral("2025-03-09 11:00:00"), QStringLiteral("2025-03-09 10:00:00"),
                {QStringLiteral("Ann Lee")});
    QObject view;
    try {
        s.need(&view, QStringLiteral("Ann Lee"), kMar9, 1);
        QFAIL("the broken row was taken");
    } catch (const ScheduleError& e) {
        QCOMPARE(e.text(), QStringLiteral("Invalid start and end times"));
    }
    // The row's appointment stays with a new one's period and no schedules; the manager
    // goes on working.
    Appointment* bad = s.manager.findAppt(QStringLiteral("B1"));
    QVERIFY(bad);
    QVERIFY(bad->scheduleNames().isEmpty());
    QCOMPARE(bad->startDate(), QDate::currentDate());
    QVERIFY(s.manager.schedule(QStringLiteral("Ann Lee"), kMar9));
    s.need(&view, QStringLiteral("Bob Bell"), kMar9, 1);
    QCOMPARE(s.batches.last(), QStringLiteral("Bob Bell 9/3..9/3"));
}

void TestSchedCore::makeApptRefusesALoadedId()
{
    ScheduleManager m;
    m.makeAppointment(QStringLiteral("X1"));
    try {
        m.makeAppointment(QStringLiteral("X1"));
        QFAIL("a loaded identifier was made twice");
    } catch (const ScheduleError& e) {
        QCOMPARE(e.text(), QStringLiteral("Could not create new appointment. Appointment with given ID already exists"));
    }
    QVERIFY(!m.makeAppointment()->id().isEmpty());
}

void TestSchedCore::releasedSchedulesLetAppointmentsGo()
{
    Store s;
    s.addStored(QStringLiteral("G1"), QStringLiteral("2025-03-09 09:00:00"), QStringLiteral("2025-03-09 10:00:00"),
                {QStringLiteral("Ann Lee")});
    QObject view;
    s.need(&view, QStringLiteral("Ann Lee"), kMar9, 1);
    Appointment* a = s.manager.findAppt(QStringLiteral("G1"));
    a->beginChange();
    a->setDescription(QStringLiteral("changed"));
    // Released while changed: saved before it goes.
    s.manager.releaseNeeds(&view);
    QVERIFY(!s.manager.findAppt(QStringLiteral("G1")));
    QCOMPARE(s.value(QStringLiteral("SELECT Description FROM GroupAppt")), QStringLiteral("changed"));
    // A persistent one stays although nothing shows it.
    Appointment* kept = s.manager.makeAppointment(QStringLiteral("K1"));
    kept->setPersistent(true);
    s.need(&view, QStringLiteral("Ann Lee"), kMar9, 1);
    s.manager.releaseNeeds(&view);
    QVERIFY(s.manager.findAppt(QStringLiteral("K1")));
}

// Another desk changed the visits of a schedule: its loaded schedules are read again, with
// every visit shown on them, wherever else those show; the rest stays as loaded, and a
// visit being changed here is not lost.
void TestSchedCore::reloadingTouchedSchedules()
{
    Store s;
    const QString ann = QStringLiteral("Ann Lee"), bob = QStringLiteral("Bob Bell"), cy = QStringLiteral("Cy Cole");
    s.addStored(QStringLiteral("V1"), QStringLiteral("2025-03-10 09:00:00"), QStringLiteral("2025-03-10 10:00:00"), {ann});
    s.addStored(QStringLiteral("V2"), QStringLiteral("2025-03-10 11:00:00"), QStringLiteral("2025-03-10 12:00:00"), {ann, bob});
    s.addStored(QStringLiteral("V3"), QStringLiteral("2025-03-10 13:00:00"), QStringLiteral("2025-03-10 14:00:00"), {bob});
    s.addStored(QStringLiteral("V4"), QStringLiteral("2025-03-10 15:00:00"), QStringLiteral("2025-03-10 16:00:00"), {ann});
    QObject annView, bobView;
    s.need(&annView, ann, kMar10, 1);
    s.need(&bobView, bob, kMar10, 1);
    Appointment* v3 = s.manager.findAppt(QStringLiteral("V3"));
    Appointment* v4 = s.manager.findAppt(QStringLiteral("V4"));
    v4->beginChange();
    v4->setDescription(QStringLiteral("typed here"));
    // The other desk: V1 later, V2 renamed, V3 renamed (on Bob alone, not touched), a new
    // visit on Ann, V4 moved to Cy.
    s.exec("UPDATE GroupAppt SET StartTime = '09:30:00' WHERE ApptID = 'V1'");
    s.exec("UPDATE GroupAppt SET Description = 'moved' WHERE ApptID IN ('V2', 'V3')");
    s.addStored(QStringLiteral("V5"), QStringLiteral("2025-03-10 08:00:00"), QStringLiteral("2025-03-10 08:30:00"), {ann});
    const int posts = s.posts;
    QSignalSpy changed(&s.manager, &ScheduleManager::changed);
    s.manager.reloadSchedules({ann});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(s.posts, posts);
    QStringList onAnn;
    for (const Appointment* a : s.manager.schedule(ann, kMar10)->appts())
        onAnn << a->id() + QLatin1Char(' ') + a->startTime().toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') +
                     a->description();
    QCOMPARE(onAnn, (QStringList{"V5 08:00 text V5", "V1 09:30 text V1", "V2 11:00 moved", "V4 15:00 typed here"}));
    // The shared visit is read again on Bob's schedule as well; Bob's own is not.
    QCOMPARE(s.manager.schedule(bob, kMar10)->appts().size(), 2);
    QCOMPARE(s.manager.findAppt(QStringLiteral("V2"))->description(), QStringLiteral("moved"));
    QCOMPARE(s.manager.findAppt(QStringLiteral("V3")), v3);
    QCOMPARE(v3->description(), QStringLiteral("text V3"));
    QCOMPARE(s.manager.findAppt(QStringLiteral("V4")), v4);
    // A name nothing loaded shows changes nothing.
    s.manager.reloadSchedules({cy});
    QCOMPARE(changed.size(), 1);
}

void TestSchedCore::visitNotices_data()
{
    // What another desk's payload names: the names, or every schedule (an empty list).
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("names");
    const QString ann = QStringLiteral("Ann Lee"), bob = QStringLiteral("Bob Bell");
    QTest::newRow("as sent, each once") << visitsPayload({bob, ann, bob, QString()}) << QStringList{ann, bob};
    QTest::newRow("quotes and commas in a name") << visitsPayload({QStringLiteral("O'Neil, \"Jo\"")})
                                                 << QStringList{QStringLiteral("O'Neil, \"Jo\"")};
    QTest::newRow("all") << QStringLiteral("all") << QStringList();
    QTest::newRow("nothing named is everything") << visitsPayload({}) << QStringList();
    QStringList many;
    for (int i = 0; i < 400; ++i)
        many << QStringLiteral("Carer number %1 of the agency").arg(i);
    QTest::newRow("too many for one notice") << visitsPayload(many) << QStringList();
    QTest::newRow("not JSON") << QStringLiteral("Ann Lee") << QStringList();
    QTest::newRow("not a list") << QStringLiteral(R"({"names":["Ann Lee"]})") << QStringList();
    QTest::newRow("not all names") << QStringLiteral(R"(["Ann Lee", 7])") << QStringList();
    QTest::newRow("an empty name") << QStringLiteral(R"(["Ann Lee", ""])") << QStringList();
    QTest::newRow("a name longer than any") << (QStringLiteral("[\"") + QString(300, QLatin1Char('x')) + QStringLiteral("\"]"))
                                            << QStringList();
    QStringList short_;
    for (int i = 0; i < 1001; ++i)
        short_ << QString::number(i);
    QTest::newRow("more names than any desk shows") << visitsPayload(short_) << QStringList();
}

void TestSchedCore::visitNotices()
{
    QFETCH(QString, payload);
    QFETCH(QStringList, names);
    QVERIFY(payload.toUtf8().size() <= kNoticeBytes);
    const std::optional<QStringList> read = touchedSchedules(payload);
    QCOMPARE(read.value_or(QStringList()), names);
    QCOMPARE(read.has_value(), !names.isEmpty());
}

// A second desk on the same agency: on the server, what it saves is heard here (and what
// is saved here is not heard back), and a visit it saved after this desk's question is
// caught inside this desk's save, which then writes nothing. On the file, nothing is sent
// and a save goes ahead as before (one program holds the file).
void TestSchedCore::anotherDeskOnTheServer()
{
    Store s;
    const QString ann = QStringLiteral("Ann Lee");
    QTemporaryDir otherWorking;
    const QString other = dataFolderOf(otherWorking.path());
    if (rwtest::onServer())
        Database::useServer(other, {QString::fromLatin1(rwtest::kTestService), s.agency.serverDatabase});
    auto forget = qScopeGuard([&] {
        Database::close(other);
        Database::useFile(other);
    });
    NoticeListener heard(s.agency.data(), visitsChannel());
    QCOMPARE(heard.listen(), rwtest::onServer());
    QStringList payloads;
    connect(&heard, &NoticeListener::received, this, [&](const QString& p) { payloads << p; });

    const QDateTime nine(kMar10, QTime(9, 0), Qt::UTC), ten(kMar10, QTime(10, 0), Qt::UTC);
    auto book = [&](ScheduleManager& m, const QString& id, const ClashesSeen& seen) {
        Appointment* a = m.makeAppointment(id);
        a->beginChange();
        a->setPeriod(kMar10, QTime(9, 0), kMar10, QTime(10, 0));
        a->addScheduleName(ann);
        m.setClashesSeen(id, seen);
        a->endChange();
    };
    if (!rwtest::onServer()) {
        // The file's single writer: a visit that appeared since the question is not looked for.
        s.addStored(QStringLiteral("B1"), QStringLiteral("2025-03-10 09:30:00"), QStringLiteral("2025-03-10 10:30:00"), {ann});
        book(s.manager, QStringLiteral("A1"), {{ann}, nine, ten, {}});
        QCOMPARE(s.value("SELECT count(*) FROM GroupAppt"), QStringLiteral("2"));
        return;
    }
    {
        StoreQueries queries;
        ScheduleManager manager;
        for (Query* q : queries.all())
            q->setDatabaseName(other);
        AppointmentStore store(&queries, &manager);
        book(manager, QStringLiteral("B1"), {{ann}, nine, ten, {}});
    }
    QTRY_COMPARE(payloads, QStringList{R"(["Ann Lee"])"});

    QVERIFY_THROWS_EXCEPTION(ClashAppeared, book(s.manager, QStringLiteral("A1"), {{ann}, nine, ten, {}}));
    QCOMPARE(s.value("SELECT count(*) FROM GroupAppt"), QStringLiteral("1"));
    QCOMPARE(s.value("SELECT count(*) FROM GroupLink"), QStringLiteral("1"));
    try {
        s.manager.setClashesSeen(QStringLiteral("A1"), {{ann}, nine, ten, {}});
        s.manager.postAppointmentIfModified(s.manager.findAppt(QStringLiteral("A1")));
        QFAIL("the other desk's visit was passed over");
    } catch (const ClashAppeared& e) {
        QCOMPARE(e.visits().size(), 1);
        QCOMPARE(e.visits().first().id, QStringLiteral("B1"));
        QCOMPARE(e.text(), QStringLiteral("Another desk has just saved a visit that overlaps this one:\n"
                                          "Ann Lee: %1 09:00-10:00\n\nThe change was not saved.")
                               .arg(QLocale().toString(kMar10, QStringLiteral("ddd dd/MM/yyyy"))));
    }
    // Asked again, with B1 shown: saved, and this desk does not hear its own notice.
    s.manager.setClashesSeen(QStringLiteral("A1"), {{ann}, nine, ten, {QStringLiteral("B1")}});
    s.manager.postAppointmentIfModified(s.manager.findAppt(QStringLiteral("A1")));
    QCOMPARE(s.value("SELECT count(*) FROM GroupAppt"), QStringLiteral("2"));
    QTest::qWait(100);
    QCOMPARE(payloads.size(), 1);

    // A week repeated here, while the other desk books into the next week where a copy goes:
    // nothing is copied; read again, the week is copied with that visit among its clashes.
    WeekRepeat plan(s.agency.data(), {ann}, kMar10, 1);
    QCOMPARE(plan.copies().size(), 2);
    Database::exec(other, "INSERT INTO GroupAppt VALUES ('C1', '2025-03-17', '09:45:00', '2025-03-17', '11:00:00', "
                          "'other desk', 0, 15)");
    Database::exec(other, "INSERT INTO GroupLink VALUES ('Ann Lee', 'C1')");
    QVERIFY_THROWS_EXCEPTION(ClashAppeared, plan.write({}));
    QCOMPARE(s.value("SELECT count(*) FROM GroupAppt"), QStringLiteral("3"));
    WeekRepeat again(s.agency.data(), {ann}, kMar10, 1);
    QVERIFY(again.write({}));
    QCOMPARE(s.value("SELECT count(*) FROM GroupAppt"), QStringLiteral("5"));
}

void TestSchedCore::clashes_data()
{
    // A visit stored on Ann (and Bob when shared), and the period asked about on Ann's
    // schedule (or Bob's): found or not.
    QTest::addColumn<QString>("stored"); // start and end, "yyyy-MM-dd HH:mm:ss"
    QTest::addColumn<QStringList>("scheds");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("askedFor");
    QTest::addColumn<bool>("clash");
    const QString ann = QStringLiteral("Ann"), bob = QStringLiteral("Bob");
    QTest::newRow("touching: one ends as the other starts")
        << "2025-03-10 09:00:00|2025-03-10 10:00:00" << QStringList{ann} << "2025-03-10 10:00:00|2025-03-10 11:00:00"
        << ann << false;
    QTest::newRow("contained") << "2025-03-10 09:00:00|2025-03-10 12:00:00" << QStringList{ann}
                               << "2025-03-10 10:00:00|2025-03-10 11:00:00" << ann << true;
    QTest::newRow("over midnight") << "2025-03-09 23:00:00|2025-03-10 01:00:00" << QStringList{ann}
                                   << "2025-03-10 00:30:00|2025-03-10 01:30:00" << ann << true;
    QTest::newRow("shared: a clash on each schedule") << "2025-03-10 09:00:00|2025-03-10 10:00:00"
                                                      << QStringList{ann, bob}
                                                      << "2025-03-10 09:30:00|2025-03-10 10:30:00" << bob << true;
    QTest::newRow("another carer's visit") << "2025-03-10 09:00:00|2025-03-10 10:00:00" << QStringList{ann}
                                           << "2025-03-10 09:30:00|2025-03-10 10:30:00" << bob << false;
    QTest::newRow("a visit of weeks, started long before")
        << "2025-02-01 08:00:00|2025-03-20 18:00:00" << QStringList{ann} << "2025-03-10 09:30:00|2025-03-10 10:30:00"
        << ann << true;
    QTest::newRow("the day before, ended") << "2025-03-09 09:00:00|2025-03-09 23:59:59" << QStringList{ann}
                                           << "2025-03-10 00:00:00|2025-03-10 01:00:00" << ann << false;
}

void TestSchedCore::clashes()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, scheds);
    QFETCH(QString, asked);
    QFETCH(QString, askedFor);
    QFETCH(bool, clash);
    Store s;
    s.addStored(QStringLiteral("C1"), stored.section(QLatin1Char('|'), 0, 0), stored.section(QLatin1Char('|'), 1),
                scheds);
    s.addStored(QStringLiteral("Far"), QStringLiteral("2024-01-01 09:00:00"), QStringLiteral("2024-01-01 10:00:00"),
                {QStringLiteral("Ann"), QStringLiteral("Bob")});
    const auto at = [](const QString& t) { return QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
    const QList<StoredVisit> found =
        storedVisitsOverlapping(s.agency.data(), {askedFor}, at(asked.section(QLatin1Char('|'), 0, 0)),
                                at(asked.section(QLatin1Char('|'), 1)));
    QCOMPARE(found.size(), clash ? 1 : 0);
    if (clash) {
        QCOMPARE(found.first().id, QStringLiteral("C1"));
        QCOMPARE(found.first().schedName, askedFor);
        QCOMPARE(found.first().description, QStringLiteral("text C1"));
    }
    // The same rule between appointments in memory.
    Appointment* a = s.manager.makeAppointment(QStringLiteral("A"));
    Appointment* b = s.manager.makeAppointment(QStringLiteral("B"));
    a->setPeriod(at(stored.section(QLatin1Char('|'), 0, 0)).date(), at(stored.section(QLatin1Char('|'), 0, 0)).time(),
                 at(stored.section(QLatin1Char('|'), 1)).date(), at(stored.section(QLatin1Char('|'), 1)).time());
    b->setPeriod(at(asked.section(QLatin1Char('|'), 0, 0)).date(), at(asked.section(QLatin1Char('|'), 0, 0)).time(),
                 at(asked.section(QLatin1Char('|'), 1)).date(), at(asked.section(QLatin1Char('|'), 1)).time());
    QCOMPARE(overlaps(a, b), clash || !scheds.contains(askedFor));
}

namespace {
// Sunday 9 to Saturday 15 March: Ann's Monday visit of a client, a visit shared by Ann
// and Bob typed into the day view (no client's row), and Bob's own Thursday; around it
// Ann's Saturday before, and a visit of Ann's on the Monday after that a copy would hit.
void fillWeek(Store& s)
{
    s.addStored(QStringLiteral("W1"), QStringLiteral("2025-03-10 09:00:00"), QStringLiteral("2025-03-10 10:00:00"),
                {QStringLiteral("Ann")});
    s.exec(QStringLiteral("INSERT INTO appointment VALUES ('W1', 1, 'Jo Marsh', 1)"));
    s.addStored(QStringLiteral("W2"), QStringLiteral("2025-03-12 14:00:00"), QStringLiteral("2025-03-12 15:00:00"),
                {QStringLiteral("Ann"), QStringLiteral("Bob")});
    s.addStored(QStringLiteral("W3"), QStringLiteral("2025-03-13 09:00:00"), QStringLiteral("2025-03-13 10:00:00"),
                {QStringLiteral("Bob")});
    s.addStored(QStringLiteral("W0"), QStringLiteral("2025-03-08 09:00:00"), QStringLiteral("2025-03-08 10:00:00"),
                {QStringLiteral("Ann")});
    s.addStored(QStringLiteral("E1"), QStringLiteral("2025-03-17 09:30:00"), QStringLiteral("2025-03-17 10:30:00"),
                {QStringLiteral("Ann")});
}
} // namespace

void TestSchedCore::lanes_data()
{
    // Spans as "start-end" in the order given, and each one's place as "lane/lanes".
    QTest::addColumn<QString>("spans");
    QTest::addColumn<QString>("places");
    QTest::newRow("apart") << "9-10 11-12" << "0/1 0/1";
    QTest::newRow("touching: one ends as the next starts") << "9-10 10-11" << "0/1 0/1";
    QTest::newRow("overlapping") << "9-11 10-12" << "0/2 1/2";
    QTest::newRow("nested") << "9-12 10-11" << "0/2 1/2";
    QTest::newRow("two nested in one reuse a lane") << "9-12 9.5-10 10-11" << "0/2 1/2 1/2";
    // The first and the last do not meet, yet share a group through the middle one.
    QTest::newRow("chain") << "9-11 10-13 12-14" << "0/2 1/2 0/2";
    QTest::newRow("three at once, then a lane frees") << "9-12 9-11 9-10 10.5-12" << "0/3 1/3 2/3 2/3";
    QTest::newRow("given out of order") << "12-14 9-11 10-13" << "0/2 0/2 1/2";
    QTest::newRow("a later group starts again at one lane") << "9-11 10-11 11-12" << "0/2 1/2 0/1";
    QTest::newRow("none") << "" << "";
}

void TestSchedCore::lanes()
{
    QFETCH(QString, spans);
    QFETCH(QString, places);
    QList<Span> in;
    for (const QString& s : spans.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList ends = s.split(QLatin1Char('-'));
        in.append({ends[0].toDouble(), ends[1].toDouble()});
    }
    QStringList got;
    for (const LanePlace& p : assignLanes(in))
        got << QStringLiteral("%1/%2").arg(p.lane).arg(p.lanes);
    QCOMPARE(got.join(QLatin1Char(' ')), places);
}

void TestSchedCore::repeatWeek()
{
    Store s;
    fillWeek(s);
    for (int weeks : {0, 53})
        QVERIFY_THROWS_EXCEPTION(ScheduleError, WeekRepeat(s.agency.data(), {QStringLiteral("Ann")}, kMar10, weeks));
    QCOMPARE(WeekRepeat(s.agency.data(), {QStringLiteral("Ann")}, QDate(2025, 4, 10), 3).visitCount(), 0);

    WeekRepeat plan(s.agency.data(), {QStringLiteral("Ann")}, QDate(2025, 3, 14), 2); // any day of the week
    QCOMPARE(plan.weekStart(), kMar9);
    QCOMPARE(plan.visitCount(), 2);
    QCOMPARE(plan.copies().size(), 4);
    // Only the Monday copy of the first week meets Ann's stored visit.
    QCOMPARE(plan.clashes().size(), 1);
    const WeekRepeat::Clash clash = plan.clashes().first();
    QCOMPARE(plan.copies()[clash.copy].sourceId, QStringLiteral("W1"));
    QCOMPARE(plan.copies()[clash.copy].week, 1);
    QVERIFY2(plan.describe(clash).startsWith(QLatin1String("Ann: ")) &&
                 plan.describe(clash).endsWith(QLatin1String(" 09:00-10:00 text W1 clashes with "
                                                             "09:30-10:30 text E1")),
             qPrintable(plan.describe(clash)));

    QVERIFY(plan.write({clash.copy}));
    const QStringList ids = plan.written();
    QCOMPARE(ids.size(), 3);
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 3);
    const QString inIds = QStringLiteral("('%1')").arg(ids.join(QStringLiteral("', '")));
    QCOMPARE(s.value(QStringLiteral("SELECT group_concat(x, ';') FROM (SELECT StartDate || ' ' || StartTime || '-' || "
                                    "EndTime || ' ' || Description || ' ' || AlarmEnabled || ' ' || "
                                    "CAST(AlarmAdvance AS INTEGER) AS x FROM GroupAppt WHERE ApptID IN %1 ORDER BY 1) AS t")
                         .arg(inIds)),
             QStringLiteral("2025-03-19 14:00:00-15:00:00 text W2 1 15;2025-03-24 09:00:00-10:00:00 text W1 1 15;"
                            "2025-03-26 14:00:00-15:00:00 text W2 1 15"));
    // Each copy keeps all its schedules, Bob's too, and has its client's row.
    QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM GroupLink WHERE ApptID IN %1").arg(inIds)),
             QStringLiteral("5"));
    QCOMPARE(s.value(QStringLiteral("SELECT group_concat(x, ';') FROM (SELECT ClientID || ',' || ClientName || ',' || "
                                    "EmployeeID AS x FROM appointment WHERE ApptID IN %1 ORDER BY 1) AS t")
                         .arg(inIds)),
             QStringLiteral("0,text W2,0;0,text W2,0;1,Jo Marsh,1"));
    // The copies are schedules' visits like any: loaded, they show.
    s.need(this, QStringLiteral("Bob"), QDate(2025, 3, 19), 1);
    QCOMPARE(s.manager.schedule(QStringLiteral("Bob"), QDate(2025, 3, 19))->appts().size(), 1);
}

void TestSchedCore::repeatWeekWritesAllOrNothing_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("a failure part of the way") << false;
    QTest::newRow("cancelled") << true;
}

void TestSchedCore::repeatWeekWritesAllOrNothing()
{
    QFETCH(bool, cancel);
    Store s;
    fillWeek(s);
    const QString before = s.value(QStringLiteral("SELECT (SELECT count(*) FROM GroupAppt) || ' ' || (SELECT count(*) "
                                                  "FROM GroupLink) || ' ' || (SELECT count(*) FROM appointment)"));
    WeekRepeat plan(s.agency.data(), {QStringLiteral("Ann"), QStringLiteral("Bob")}, kMar10, 3);
    QCOMPARE(plan.copies().size(), 9);
    if (cancel) {
        QVERIFY(!plan.write({}, [](int done, int total) { return done < total; }));
    } else {
        s.exec(rwtest::refusingTrigger(QStringLiteral("failing"), QStringLiteral("GroupLink"),
                                       QStringLiteral("(SELECT count(*) FROM GroupLink) >= 9"),
                                       QStringLiteral("the disk is full")));
        QVERIFY_THROWS_EXCEPTION(DbError, plan.write({}));
    }
    QCOMPARE(s.value(QStringLiteral("SELECT (SELECT count(*) FROM GroupAppt) || ' ' || (SELECT count(*) FROM "
                                    "GroupLink) || ' ' || (SELECT count(*) FROM appointment)")),
             before);
    QVERIFY(plan.written().isEmpty());
}

// Copies onto the night the clocks go forward (28 March 2027, 01:00 to 02:00 does not
// exist in the UK): one starting in the skipped hour starts at 02:00 instead, one ending
// in it ends as long after its start as the visit copied; both keep their length and are
// listed. A copy moved onto a stored visit clashes with it where it now is.
void TestSchedCore::repeatWeekOverTheClockChange()
{
    QCOMPARE(QTimeZone::systemTimeZone().id(), QByteArray("Europe/London")); // the test runs with TZ=Europe/London
    Store s;
    s.addStored(QStringLiteral("N1"), QStringLiteral("2027-03-21 01:30:00"), QStringLiteral("2027-03-21 02:30:00"),
                {QStringLiteral("Ann")});
    s.addStored(QStringLiteral("N2"), QStringLiteral("2027-03-21 00:30:00"), QStringLiteral("2027-03-21 01:30:00"),
                {QStringLiteral("Bob")});
    s.addStored(QStringLiteral("N3"), QStringLiteral("2027-03-21 09:00:00"), QStringLiteral("2027-03-21 10:00:00"),
                {QStringLiteral("Ann")});
    s.addStored(QStringLiteral("E1"), QStringLiteral("2027-03-28 02:15:00"), QStringLiteral("2027-03-28 02:45:00"),
                {QStringLiteral("Ann")});

    WeekRepeat plan(s.agency.data(), {QStringLiteral("Ann"), QStringLiteral("Bob")}, QDate(2027, 3, 21), 1);
    QCOMPARE(plan.copies().size(), 3);
    QStringList moved;
    for (int copy : plan.moved())
        moved << plan.describeMoved(copy);
    QCOMPARE(moved, (QStringList{"Bob: Sun 28/03/2027 00:30-01:30 text N2 falls when the clocks go forward: moved to 00:30-02:30",
                                 "Ann: Sun 28/03/2027 01:30-02:30 text N1 falls when the clocks go forward: moved to 02:00-03:00"}));
    QCOMPARE(plan.clashes().size(), 1);
    QCOMPARE(plan.copies()[plan.clashes().first().copy].sourceId, QStringLiteral("N1"));

    QVERIFY(plan.write({}));
    QCOMPARE(s.value(QStringLiteral("SELECT group_concat(x, ';') FROM (SELECT StartDate || ' ' || StartTime || '-' || "
                                    "EndDate || ' ' || EndTime || ' ' || Description AS x FROM GroupAppt WHERE ApptID "
                                    "NOT IN ('N1', 'N2', 'N3', 'E1') ORDER BY 1) AS t")),
             QStringLiteral("2027-03-28 00:30:00-2027-03-28 02:30:00 text N2;2027-03-28 02:00:00-2027-03-28 03:00:00 text N1;"
                            "2027-03-28 09:00:00-2027-03-28 10:00:00 text N3"));
}

// The server ended this desk's connection while it only listened: within a few seconds
// it listens on a new one, says that everything may have changed, and hears the other
// desk's next save.
void TestSchedCore::listeningOutlivesALostConnection()
{
    if (!rwtest::onServer())
        QSKIP("a file's connection cannot be lost; the server run covers this");
    Store s;
    QTemporaryDir otherWorking;
    const QString other = dataFolderOf(otherWorking.path());
    Database::useServer(other, {QString::fromLatin1(rwtest::kTestService), s.agency.serverDatabase});
    auto forget = qScopeGuard([&] {
        Database::close(other);
        Database::useFile(other);
    });
    NoticeListener heard(s.agency.data(), visitsChannel());
    QVERIFY(heard.listen());
    QStringList payloads;
    connect(&heard, &NoticeListener::received, this, [&](const QString& p) { payloads << p; });

    QSqlQuery q(Database::connection(other));
    QVERIFY2(q.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                                   "current_database() AND pid <> pg_backend_pid()")),
             qPrintable(q.lastError().text()));
    QTRY_COMPARE_WITH_TIMEOUT(payloads, QStringList{QStringLiteral("all")}, 10000);

    Transaction t(other);
    sendNotice(other, visitsChannel(), QStringLiteral(R"(["Ann Lee"])"));
    t.commit();
    QTRY_COMPARE(payloads, (QStringList{QStringLiteral("all"), QStringLiteral(R"(["Ann Lee"])")}));
}

QTEST_MAIN(TestSchedCore)
#include "tst_schedcore.moc"
