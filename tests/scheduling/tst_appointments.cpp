// Making, changing, sharing and deleting appointments from the Scheduling section: the
// appointment editor, the share and visible-schedules dialogs and the delete button,
// on their real widgets over a real database.
#include "SchedulingFixture.h"
#include "scheduling/RepeatWeekDialog.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCompleter>
#include <QLabel>
#include <QSpinBox>

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

using rw::AppointmentEditor;
using rw::RepeatWeekDialog;
using rw::ShareDialog;
using rw::StepArrows;
using rw::VisibleSchedulesDialog;
using rwtest::Scheduling;
using rwtest::columns;

namespace {

// The same three names in the same order as the fixture, so in a group view of all three Ann is
// column 0, Bob 1 and Cy 2.
const QString kAnn = QStringLiteral("Ann Lee");
const QString kBob = QStringLiteral("Bob Bell");
const QString kCy = QStringLiteral("Cy Cole");

// Four clients, listed by surname: Al Brook (no needs row), Di Cole (0 minutes),
// Jo Marsh (95 minutes), Big Needs (a whole day).
void addClients(Scheduling& s)
{
    // The stray spaces in 'Jo ' and ' Brook' are there because the editor lists them as "Jo Marsh"
    // and "Al Brook", trimmed and ordered Brook, Cole, Marsh, Needs.
    s.exec(QStringLiteral("INSERT INTO customer (BusinessUnique, Firstname, Surname) VALUES "
                          "(1, 'Jo ', 'Marsh'), (2, 'Al', ' Brook'), (3, 'Di', 'Cole'), (4, 'Big', 'Needs')"));
    // Al Brook (2) gets no needs row on purpose; the editor still lists 0 minutes for him.
    s.exec(QStringLiteral("INSERT INTO needs (CustomerID, TotalMins) VALUES (1, 95), (3, 0), (4, 1440)"));
}

// Runs act once the dialog is up (it is modal); a dialog still open afterwards is
// cancelled, so that a failed check never leaves the test waiting.
void whileShown(QDialog* dialog, const std::function<void()>& act)
{
    // The single shot fires once the modal dialog's own event loop is running, and with the dialog
    // as context it is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [dialog, act] {
        // A QVERIFY or QCOMPARE that fails returns early from this lambda; the guard still rejects
        // the dialog, so the call that opened it returns and the test can report the failure.
        auto close = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        QVERIFY(dialog->isVisible());
        act();
    });
}

QStringList listed(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Snapshot of all three tables as one string, each part sorted by id and joined with " | ", so any
// write to any of them changes it. SQL's || yields NULL when one side is NULL, so the snapshot
// only describes the tables when each holds a row; the callers store one visit with its
// appointment row first.
QString rowsOf(const Scheduling& s)
{
    return s.value(QStringLiteral("SELECT (SELECT group_concat(x, ';') FROM (SELECT ApptID || ',' || StartDate || ',' "
                                  "|| StartTime || ',' || EndTime || ',' || Description || ',' || AlarmEnabled || ',' "
                                  "|| CAST(AlarmAdvance AS INTEGER) AS x FROM GroupAppt ORDER BY ApptID) AS t) || ' | ' || "
                                  "(SELECT group_concat(x, ';') FROM (SELECT ApptID || ',' || SchedName AS x FROM "
                                  "GroupLink ORDER BY 1) AS t) || ' | ' || (SELECT group_concat(x, ';') FROM (SELECT "
                                  "ApptID || ',' || ClientID || ',' || ClientName || ',' || EmployeeID AS x FROM "
                                  "appointment ORDER BY 1) AS t)"));
}

// Gives the count as text, so the comparisons are against strings such as "1".
QString count(const Scheduling& s, const QString& table)
{
    return s.value(QStringLiteral("SELECT count(*) FROM %1").arg(table));
}

// A trigger "failing" that makes the statements it names ("BEFORE UPDATE ON GroupAppt")
// fail as a failing disk would, on the agency's engine.
QString failingTrigger(const QString& when)
{
    // Two forms of the same trigger: a RAISE(ABORT) trigger when not on a server, and on a server
    // a plpgsql function raising an exception plus a row trigger calling it. For example "BEFORE
    // UPDATE ON GroupAppt" makes every update of that table fail with "the disk is failing".
    if (!rwtest::onServer())
        return QStringLiteral("CREATE TRIGGER failing %1 BEGIN SELECT RAISE(ABORT, 'the disk is failing'); END").arg(when);
    return QStringLiteral("CREATE FUNCTION failing_fails() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE "
                          "EXCEPTION 'the disk is failing'; END $$; CREATE TRIGGER failing %1 FOR EACH ROW "
                          "EXECUTE FUNCTION failing_fails()")
        .arg(when);
}

QString links(const Scheduling& s, const QString& id)
{
    return s.value(QStringLiteral("SELECT coalesce(group_concat(SchedName, ','), '<none>') FROM (SELECT SchedName "
                                  "FROM GroupLink WHERE ApptID = '%1' ORDER BY SchedName) AS t")
                       .arg(id));
}

// An appointment of today on the given schedules, with or without its "appointment.DB"
// row (client 0 is a comment).
void addVisit(Scheduling& s, const QString& id, const QStringList& scheds, std::optional<int> client,
              const QString& text = QString(), const QString& from = QStringLiteral("09:00:00"),
              const QString& to = QStringLiteral("09:59:59"))
{
    // Stores the row with the default text first, then overwrites its description; a null text
    // keeps "visit <id>", while an empty but non-null one would store an empty description.
    s.addStored(id, QDate::currentDate(), from, to, scheds);
    s.exec(QStringLiteral("UPDATE GroupAppt SET Description = '%1' WHERE ApptID = '%2'")
               .arg(text.isNull() ? QStringLiteral("visit ") + id : text, id));
    // Only a missing client skips the row; client 0 still writes one. Its EmployeeID is always 7,
    // which the tests that check employees overwrite.
    if (client)
        s.exec(QStringLiteral("INSERT INTO appointment VALUES ('%1', %2, '%3', 7)")
                   .arg(id)
                   .arg(*client)
                   .arg(text.isNull() ? QStringLiteral("visit ") + id : text));
}

void groupOf(Scheduling& s, const QStringList& names)
{
    // The names are set first, then the mode combo's second entry is chosen; the tests use that as
    // the group view with one column per name in this order.
    s.days()->setCompNames(names);
    s.choose("ModeCombo", 1);
}

Appointment* select(Scheduling& s, const QString& id, int col = 0)
{
    // Returns null without touching the view when the manager holds no such appointment.
    Appointment* a = s.manager.findAppt(id);
    if (!a)
        return nullptr;
    // Selects the single cell of row 6 in that column together with the appointment; the cell need
    // not lie under the appointment.
    s.days()->setSelection(col, 6, col, 6);
    s.days()->setSelAppt(a);
    return a;
}

} // namespace

class TestAppointments : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RW_SKIP_WITHOUT_SERVER(); }
    void newAppointment_data();
    void newAppointment();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void existingOpensInItsMode_data();
    void existingOpensInItsMode();
    void clientTextThatIsNoEntry();
    void noClientDetails();
    void adjustEndTime_data();
    void adjustEndTime();
    void longCommentIsCutInTheRowOnly();
    void reminder();
    void saveIsAllOrNothing_data();
    void saveIsAllOrNothing();
    void noEmployeeNumbers();
    void callers();
    void clashes();
    void repeatWeek();
    void repeatWeekOverTheClockChange();
    void share_data();
    void share();
    void visibleSchedules();
    void deleteAppointment_data();
    void deleteAppointment();
    void escapeOnTheSharedQuestion();
    void employeeFollowsTheSchedule_data();
    void employeeFollowsTheSchedule();
    void editKeepsTheClient_data();
    void editKeepsTheClient();
    void newWithoutCells_data();
    void newWithoutCells();
    void clientFoundByPartOfTheName();
};

void TestAppointments::newAppointment_data()
{
    QTest::addColumn<bool>("group");
    // By the expected periods the rows are half hours counted from midnight: row 18 is
    // 09:00-09:29:59, rows 18 to 19 make 09:00:00-09:59:59. An empty list clears the selection
    // instead.
    QTest::addColumn<QList<int>>("cells"); // first column, first row, last column, last row
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("schedules");
    QTest::addColumn<int>("employee");
    // The single view shows the chosen employee's schedule.
    QTest::newRow("two rows of one column") << false << QList<int>{0, 18, 0, 19} << QTime(14, 0)
                                            << "09:00:00-09:59:59" << kBob << 2;
    // In the group, the visit is for the employee of the column it is made on, not the
    // one chosen in the single view's list.
    QTest::newRow("Cy's column of the group")
        << true << QList<int>{2, 18, 2, 18} << QTime(14, 0) << "09:00:00-09:29:59" << kCy << 3;
    // All three columns selected: the visit is linked to all three schedules and the employee is
    // the first column's, Ann (1).
    QTest::newRow("three columns of the group: the first one's employee")
        << true << QList<int>{0, 18, 2, 18} << QTime(14, 0) << "09:00:00-09:29:59" << "Ann Lee,Bob Bell,Cy Cole" << 1;
    // With nothing selected the start is the clock's time, seconds kept, and the end one row (30
    // minutes) later: 14:10:07 gives 14:40:07.
    QTest::newRow("no selection: the employee shown, from now for one row")
        << false << QList<int>{} << QTime(14, 10, 7) << "14:10:07-14:40:07" << kBob << 2;
    // 23:45 plus 30 minutes would pass midnight, so the end is held at 23:59:59 of the same day.
    QTest::newRow("no selection near midnight: ends with the day")
        << false << QList<int>{} << QTime(23, 45) << "23:45:00-23:59:59" << kBob << 2;
}

// A new appointment opens as a comment, "Add Appointment", reminder off at 15; saved as
// a client visit it is one row in each table, its "appointment.DB" row naming the
// employee of the schedule it was made on.
void TestAppointments::newAppointment()
{
    QFETCH(bool, group);
    QFETCH(QList<int>, cells);
    QFETCH(QTime, now);
    QFETCH(QString, period);
    QFETCH(QString, schedules);
    QFETCH(int, employee);
    Scheduling s(addClients);
    const QDate today = QDate::currentDate();
    // The editor asks this clock for "now", which only matters in the rows with no selection.
    s.services.appointmentEditor->setClock([&] { return QDateTime(today, now); });
    // Index 1 is the second name, Bob; the group rows override him with the column's employee.
    s.choose("ResourceCombo", 1); // Bob Bell, number 2
    if (group)
        groupOf(s, {kAnn, kBob, kCy});
    if (cells.isEmpty())
        s.days()->clearSelection();
    else
        s.days()->setSelection(cells[0], cells[1], cells[2], cells[3]);
    AppointmentEditor* e = s.services.appointmentEditor;
    whileShown(e, [&] {
        QCOMPARE(e->windowTitle(), QStringLiteral("Add Appointment"));
        QVERIFY(e->isNew());
        QVERIFY(!e->clientCheck()->isChecked());
        QVERIFY(e->commentEdit()->isVisible() && !e->clientCombo()->isVisible());
        QVERIFY(!e->adjustTimeButton()->isEnabled());
        QCOMPARE(e->commentEdit()->text(), QString());
        QVERIFY(!e->alarmEnabledCheck()->isChecked());
        QCOMPARE(e->alarmAdvanceEdit()->text(), QStringLiteral("15"));
        // The three lists run in parallel, one entry per client in surname order: the name, its
        // number and its minutes.
        QCOMPARE(listed(e->clientCombo()), (QStringList{"Al Brook", "Di Cole", "Jo Marsh", "Big Needs"}));
        QCOMPARE(listed(e->clientNumberCombo()), (QStringList{"2", "3", "1", "4"}));
        QCOMPARE(listed(e->clientMinutesCombo()), (QStringList{"0", "0", "95", "1440"}));
        e->clientCheck()->click();
        QVERIFY(e->clientCombo()->isVisible() && !e->commentEdit()->isVisible());
        QVERIFY(e->adjustTimeButton()->isEnabled());
        // Index 2 is Jo Marsh, client 1, whose name becomes the description.
        e->clientCombo()->setCurrentIndex(2);
        e->okButton()->click();
        QVERIFY(!e->isVisible());
    });
    // Opens the modal editor; the callback armed by whileShown runs inside it and saves, and only
    // then does this call return.
    s.view->onNewAppointmentClicked();
    QCOMPARE(s.scripted.messages.texts(), QStringList());
    QCOMPARE(count(s, "GroupAppt"), QStringLiteral("1"));
    QCOMPARE(count(s, "appointment"), QStringLiteral("1"));
    const QString id = s.value(QStringLiteral("SELECT ApptID FROM GroupAppt"));
    QCOMPARE(s.value(QStringLiteral("SELECT StartDate || ' ' || EndDate FROM GroupAppt")),
             today.toString(Qt::ISODate) + QLatin1Char(' ') + today.toString(Qt::ISODate));
    QCOMPARE(s.value(QStringLiteral("SELECT StartTime || '-' || EndTime FROM GroupAppt")), period);
    QCOMPARE(s.value(QStringLiteral("SELECT Description || ',' || AlarmEnabled || ',' || CAST(AlarmAdvance AS INTEGER) FROM GroupAppt")),
             QStringLiteral("Jo Marsh,0,15"));
    QCOMPARE(links(s, id), schedules);
    QCOMPARE(s.value(QStringLiteral("SELECT ApptID || ',' || ClientID || ',' || ClientName || ',' || EmployeeID FROM "
                                    "appointment")),
             id + QStringLiteral(",1,Jo Marsh,%1").arg(employee));
    // Shown where it belongs, and no longer kept for the dialog's sake.
    Appointment* a = s.manager.findAppt(id);
    QVERIFY(a);
    // Once saved the appointment is no longer marked persistent, and the editor holds none.
    QVERIFY(!a->persistent());
    QVERIFY(!s.rectOf(id).isNull());
    QVERIFY(!e->appointment());
}

void TestAppointments::cancelWritesNothing_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new") << false;
    QTest::newRow("existing") << true;
}

void TestAppointments::cancelWritesNothing()
{
    QFETCH(bool, existing);
    Scheduling s([](Scheduling& s) {
        addClients(s);
        // A comment (client 0) on Ann, so each table has a row and the snapshot below is not NULL.
        addVisit(s, QStringLiteral("E1"), {kAnn}, 0, QStringLiteral("Staff meeting"));
    });
    const QString before = rowsOf(s);
    AppointmentEditor* e = s.services.appointmentEditor;
    // Text, end time and alarm are all changed before Cancel, so any of them leaking into the
    // tables or the kept appointment shows up.
    whileShown(e, [&] {
        e->commentEdit()->setText(QStringLiteral("changed"));
        e->endTimePicker()->setTime(QTime(12, 0));
        e->alarmEnabledCheck()->setChecked(true);
        e->cancelButton()->click();
        QVERIFY(!e->isVisible());
    });
    if (existing) {
        QVERIFY(select(s, QStringLiteral("E1")));
        s.view->onEditAppointmentClicked();
    } else {
        // Row 6, 03:00, is free, so Add opens on empty cells.
        s.days()->setSelection(0, 6, 0, 6);
        s.view->onNewAppointmentClicked();
    }
    QCOMPARE(rowsOf(s), before);
    // One appointment is left in the manager either way: a cancelled new one is dropped, and E1 is
    // not marked modified.
    QCOMPARE(s.manager.appts().size(), 1); // a new one is gone, the old one as it was
    Appointment* a = s.manager.findAppt(QStringLiteral("E1"));
    QVERIFY(a && !a->modified());
    QCOMPARE(a->description(), QStringLiteral("Staff meeting"));
    QCOMPARE(a->endTime(), QTime(9, 59, 59));
}

void TestAppointments::existingOpensInItsMode_data()
{
    // The row's ClientID when it exists; an empty optional means no appointment row at all.
    QTest::addColumn<std::optional<int>>("client"); // the "appointment.DB" row's ClientID; none: no row
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("clientMode");
    QTest::addColumn<QString>("shown"); // the client selected or the comment
    QTest::addColumn<QString>("saved"); // the row after OK
    // The saved row's last field is the employee: the client visit on Ann's schedule gets her
    // number 1 in place of the 7 stored by the setup, while comments get 0.
    QTest::newRow("client visit") << std::optional<int>(1) << "Jo Marsh" << true << "Jo Marsh" << "1,Jo Marsh,1";
    // Its text changed in the day view, or its client renamed since: still its own client,
    // found by number.
    QTest::newRow("text no longer the client's name: its own client")
        << std::optional<int>(1) << "Jo Marshall" << true << "Jo Marsh" << "1,Jo Marsh,1";
    QTest::newRow("comment") << std::optional<int>(0) << "Staff meeting" << false << "Staff meeting"
                             << "0,Staff meeting,0";
    // A visit with no appointment row opens as a comment, and OK adds a row for it with client 0.
    QTest::newRow("typed into the day view: the row is added")
        << std::optional<int>() << "Call office" << false << "Call office" << "0,Call office,0";
}

void TestAppointments::existingOpensInItsMode()
{
    QFETCH(std::optional<int>, client);
    QFETCH(QString, text);
    QFETCH(bool, clientMode);
    QFETCH(QString, shown);
    QFETCH(QString, saved);
    Scheduling s([&](Scheduling& s) {
        addClients(s);
        addVisit(s, QStringLiteral("E1"), {kAnn}, client, text, QStringLiteral("10:00:00"), QStringLiteral("11:00:00"));
        // There is only E1's row, so this unfiltered update sets its alarm on with a 20-minute
        // lead.
        s.exec(QStringLiteral("UPDATE GroupAppt SET AlarmEnabled = 1, AlarmAdvance = 20"));
    });
    QVERIFY(select(s, QStringLiteral("E1")));
    AppointmentEditor* e = s.services.appointmentEditor;
    whileShown(e, [&] {
        QCOMPARE(e->windowTitle(), QStringLiteral("Edit Appointment"));
        QVERIFY(!e->isNew());
        QCOMPARE(e->startTimePicker()->time(), QTime(10, 0));
        QCOMPARE(e->endTimePicker()->time(), QTime(11, 0));
        QCOMPARE(e->startDatePicker()->date(), QDate::currentDate());
        QVERIFY(e->alarmEnabledCheck()->isChecked());
        QCOMPARE(e->alarmAdvanceEdit()->text(), QStringLiteral("20"));
        // The arrows must track the typed lead, 20 here, not only the text box.
        QCOMPARE(e->alarmArrows()->position(), 20);
        QCOMPARE(e->clientCheck()->isChecked(), clientMode);
        QVERIFY(e->clientCheck()->isEnabled());
        QCOMPARE(e->clientCombo()->isVisible(), clientMode);
        QCOMPARE(e->commentEdit()->isVisible(), !clientMode);
        QCOMPARE(clientMode ? e->clientCombo()->currentText() : e->commentEdit()->text(), shown);
        e->okButton()->click();
        QVERIFY(!e->isVisible());
    });
    s.view->onEditAppointmentClicked();
    QCOMPARE(s.scripted.messages.texts(), QStringList());
    QCOMPARE(s.value(QStringLiteral("SELECT ClientID || ',' || ClientName || ',' || EmployeeID FROM appointment WHERE "
                                    "ApptID = 'E1'")),
             saved);
    QCOMPARE(count(s, "appointment"), QStringLiteral("1"));
    QCOMPARE(s.value(QStringLiteral("SELECT Description FROM GroupAppt")), shown);
    QCOMPARE(links(s, QStringLiteral("E1")), kAnn);
}

// Text typed into the client list that is no entry: OK asks for a client from the list
// and keeps everything; the adjust button does nothing.
void TestAppointments::clientTextThatIsNoEntry()
{
    Scheduling s(addClients);
    s.days()->setSelection(0, 20, 0, 20);
    AppointmentEditor* e = s.services.appointmentEditor;
    whileShown(e, [&] {
        e->clientCheck()->click();
        // "Jo Mars" is only a prefix of an entry, so it names no client.
        e->clientCombo()->setEditText(QStringLiteral("Jo Mars"));
        e->adjustTimeButton()->click();
        // The adjust button leaves the end of the selected cell, 10:29:59, as it was.
        QCOMPARE(e->endTimePicker()->time(), QTime(10, 29, 59));
        e->okButton()->click();
        // Refused: the editor stays open with the typed text, and nothing reaches the tables.
        QVERIFY(e->isVisible());
        QCOMPARE(s.scripted.messages.texts(), QStringList{"Please pick a client from the list."});
        QCOMPARE(count(s, "GroupAppt"), QStringLiteral("0"));
        e->clientCombo()->setEditText(QStringLiteral("Jo Marsh"));
        e->okButton()->click();
        QVERIFY(!e->isVisible());
    });
    s.view->onNewAppointmentClicked();
    QCOMPARE(s.value(QStringLiteral("SELECT ClientID || ',' || ClientName FROM appointment")),
             QStringLiteral("1,Jo Marsh"));
}

// With no clients only comments can be made; a client visit kept from before keeps its
// client and its text when saved.
void TestAppointments::noClientDetails()
{
    Scheduling s([](Scheduling& s) {
        // Client 5 has no customer row, and no clients are stored at all.
        addVisit(s, QStringLiteral("C1"), {kAnn}, 5, QStringLiteral("Old Client"), QStringLiteral("10:00:00"),
                 QStringLiteral("11:00:00"));
    });
    AppointmentEditor* e = s.services.appointmentEditor;
    auto emptyList = [e] {
        // With no clients the list holds the single placeholder entry, number 0 and 0 minutes, and
        // client mode is locked off.
        QCOMPARE(listed(e->clientCombo()), QStringList{"NO CLIENT DETAILS"});
        QCOMPARE(listed(e->clientNumberCombo()), QStringList{"0"});
        QCOMPARE(listed(e->clientMinutesCombo()), QStringList{"0"});
        QVERIFY(e->noClientsCheck()->isChecked());
        QVERIFY(!e->clientCheck()->isChecked());
        QVERIFY(!e->clientCheck()->isEnabled());
        QVERIFY(!e->adjustTimeButton()->isEnabled());
    };
    whileShown(e, [&] {
        emptyList();
        QVERIFY(e->commentEdit()->isVisible());
        e->commentEdit()->setText(QStringLiteral("Team meeting"));
        e->okButton()->click();
        QVERIFY(!e->isVisible());
    });
    s.days()->setSelection(0, 2, 0, 3);
    s.view->onNewAppointmentClicked();

    QVERIFY(select(s, QStringLiteral("C1")));
    whileShown(e, [&] {
        emptyList();
        // C1 has a client row, so it opens in client mode even though the client checkbox is
        // disabled.
        QVERIFY(e->clientCombo()->isVisible());
        e->endTimePicker()->setTime(QTime(11, 30));
        e->okButton()->click();
        QVERIFY(!e->isVisible());
    });
    s.view->onEditAppointmentClicked();
    QCOMPARE(s.scripted.messages.texts(), QStringList());
    // Saving C1 keeps its own client number 5 and its text, not the placeholder.
    QCOMPARE(s.value(QStringLiteral("SELECT Description || ',' || EndTime FROM GroupAppt WHERE ApptID = 'C1'")),
             QStringLiteral("Old Client,11:30:00"));
    QCOMPARE(s.value(QStringLiteral("SELECT ClientID || ',' || ClientName FROM appointment WHERE ApptID = 'C1'")),
             QStringLiteral("5,Old Client"));
    // The new comment was saved as a client 0 row carrying its text.
    QCOMPARE(s.value(QStringLiteral("SELECT group_concat(ClientName, ',') FROM appointment WHERE ClientID = 0")),
             QStringLiteral("Team meeting"));
}

void TestAppointments::adjustEndTime_data()
{
    QTest::addColumn<int>("client"); // index in the list
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");          // after the button
    QTest::addColumn<QStringList>("said");   // by the button
    QTest::addColumn<QString>("refusedWith"); // by OK, when the period is refused
    // Jo Marsh's 95 minutes from 10:00 give 11:35.
    QTest::newRow("95 minutes from 10:00") << 2 << QTime(10, 0) << QTime(11, 35) << QStringList() << QString();
    // 23:00 plus 95 minutes wraps to 00:35, but the end date stays today, so OK refuses the end
    // before the start; moving the end date to tomorrow then lets it save.
    QTest::newRow("95 minutes from 23:00: early next morning, same date")
        << 2 << QTime(23, 0) << QTime(0, 35) << QStringList() << "Invalid start and end times";
    // Al Brook has no needs row and Di Cole 0 minutes: the end stays at the selected cell's
    // 10:29:59 and nothing is said.
    QTest::newRow("no needs row") << 0 << QTime(10, 0) << QTime(10, 29, 59) << QStringList() << QString();
    QTest::newRow("no minutes") << 1 << QTime(10, 0) << QTime(10, 29, 59) << QStringList() << QString();
    // 1440 minutes is a whole day, so the end is left alone and the button says why.
    QTest::newRow("a day or more")
        << 3 << QTime(10, 0) << QTime(10, 29, 59)
        << QStringList{"This client's needs come to 1440 minutes, a day or more: the end time cannot be set from them."}
        << QString();
}

void TestAppointments::adjustEndTime()
{
    QFETCH(int, client);
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(QStringList, said);
    QFETCH(QString, refusedWith);
    Scheduling s(addClients);
    s.days()->setSelection(0, 20, 0, 20); // 10:00-10:29:59
    AppointmentEditor* e = s.services.appointmentEditor;
    whileShown(e, [&] {
        e->clientCheck()->click();
        e->clientCombo()->setCurrentIndex(client);
        // The start is set after the client, so the adjustment works from the start shown at the
        // press.
        e->startTimePicker()->setTime(start);
        e->adjustTimeButton()->click();
        QCOMPARE(e->endTimePicker()->time(), end);
        QCOMPARE(e->endDatePicker()->date(), QDate::currentDate());
        QCOMPARE(s.scripted.messages.texts(), said);
        // Cleared so that only what OK says is checked next.
        s.scripted.messages.clear();
        e->okButton()->click();
        if (!refusedWith.isEmpty()) {
            // Refused: the dialog stays as it was, nothing is written; a later end date is taken.
            QVERIFY(e->isVisible());
            QCOMPARE(s.scripted.messages.texts(), QStringList{refusedWith});
            QCOMPARE(e->endTimePicker()->time(), end);
            QCOMPARE(count(s, "appointment"), QStringLiteral("0"));
            QCOMPARE(count(s, "GroupAppt"), QStringLiteral("0"));
            e->endDatePicker()->setDate(QDate::currentDate().addDays(1));
            e->okButton()->click();
        }
        QVERIFY(!e->isVisible());
    });
    s.view->onNewAppointmentClicked();
    // Only times are compared, so the refused row still reads "23:00:00-00:35:00" after its end
    // date moved to tomorrow.
    QCOMPARE(s.value(QStringLiteral("SELECT StartTime || '-' || EndTime FROM GroupAppt")),
             start.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('-') + end.toString(QStringLiteral("HH:mm:ss")));
}

void TestAppointments::longCommentIsCutInTheRowOnly()
{
    Scheduling s;
    // Sixty characters.
    const QString comment = QStringLiteral("0123456789").repeated(6);
    s.days()->setSelection(0, 6, 0, 6);
    AppointmentEditor* e = s.services.appointmentEditor;
    whileShown(e, [&] {
        e->commentEdit()->setText(comment);
        e->okButton()->click();
    });
    s.view->onNewAppointmentClicked();
    QCOMPARE(s.value(QStringLiteral("SELECT Description FROM GroupAppt")), comment);
    // The description keeps all sixty, while the appointment row's ClientName holds only the first
    // 50.
    QCOMPARE(s.value(QStringLiteral("SELECT ClientName FROM appointment")), comment.left(50));
}

// The arrows and the arrow keys move the lead time from 0 to 60 without wrapping; the
// reminder is stored with the appointment.
void TestAppointments::reminder()
{
    Scheduling s;
    s.days()->setSelection(0, 6, 0, 6);
    AppointmentEditor* e = s.services.appointmentEditor;
    whileShown(e, [&] {
        StepArrows* arrows = e->alarmArrows();
        // Fifty steps up from 15 would pass 60; the lead stops there.
        for (int i = 0; i < 50; ++i)
            arrows->upButton()->click();
        QCOMPARE(e->alarmAdvanceEdit()->text(), QStringLiteral("60"));
        QTest::keyClick(e->alarmAdvanceEdit(), Qt::Key_Down);
        QCOMPARE(e->alarmAdvanceEdit()->text(), QStringLiteral("59"));
        // Seventy steps down from 59 stop at 0; two key presses up then give the 2 that is saved.
        for (int i = 0; i < 70; ++i)
            arrows->downButton()->click();
        QCOMPARE(e->alarmAdvanceEdit()->text(), QStringLiteral("0"));
        QTest::keyClick(e->alarmAdvanceEdit(), Qt::Key_Up);
        QTest::keyClick(e->alarmAdvanceEdit(), Qt::Key_Up);
        e->alarmEnabledCheck()->setChecked(true);
        e->okButton()->click();
    });
    s.view->onNewAppointmentClicked();
    QCOMPARE(s.value(QStringLiteral("SELECT AlarmEnabled || ',' || CAST(AlarmAdvance AS INTEGER) FROM GroupAppt")),
             QStringLiteral("1,2"));
}

void TestAppointments::saveIsAllOrNothing_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("trigger");
    // For a new visit the GroupAppt insert goes through and only its links fail, so the row
    // already written has to go too.
    QTest::newRow("new: its links fail") << false << "BEFORE INSERT ON GroupLink";
    QTest::newRow("existing: its row fails") << true << "BEFORE UPDATE ON GroupAppt";
    QTest::newRow("existing: its links fail") << true << "BEFORE INSERT ON GroupLink";
}

// A save that fails part of the way writes nothing to any of the three tables, says why,
// and keeps the dialog open with the appointment as it was; once the cause is gone the
// same OK saves it.
void TestAppointments::saveIsAllOrNothing()
{
    QFETCH(bool, existing);
    QFETCH(QString, trigger);
    Scheduling s([](Scheduling& s) {
        addClients(s);
        addVisit(s, QStringLiteral("E1"), {kAnn}, 0, QStringLiteral("Staff meeting"));
    });
    // The last word of the trigger text is its table, needed to drop the trigger later, for
    // example "GroupLink".
    const QString table = trigger.section(QLatin1Char(' '), -1);
    s.exec(failingTrigger(trigger));
    // Taken after the trigger exists, so the comparison covers only what the save writes.
    const QString before = rowsOf(s);
    if (existing)
        QVERIFY(select(s, QStringLiteral("E1")));
    else
        s.days()->setSelection(0, 22, 0, 22);
    AppointmentEditor* e = s.services.appointmentEditor;
    whileShown(e, [&] {
        e->clientCheck()->click();
        e->clientCombo()->setCurrentIndex(2);
        e->endTimePicker()->setTime(QTime(12, 0));
        e->okButton()->click();
        QVERIFY(e->isVisible());
        QCOMPARE(s.scripted.messages.shown.size(), 1);
        const QString said = s.scripted.messages.texts().first();
        QVERIFY2(said.startsWith(QLatin1String("The appointment was not saved: ")) &&
                     said.contains(QLatin1String("the disk is failing")),
                 qPrintable(said));
        QCOMPARE(rowsOf(s), before);
        Appointment* a = e->appointment();
        QVERIFY(a);
        // A failed new appointment may hold the dialog's changes; an existing one must be back as
        // loaded.
        QVERIFY(!a->modified() || !existing);
        if (existing) {
            QCOMPARE(a->description(), QStringLiteral("Staff meeting"));
            QCOMPARE(a->endTime(), QTime(9, 59, 59));
            QCOMPARE(a->scheduleNames(), QStringList{kAnn});
        } else {
            // The new one still has no schedules and stays kept for the dialog, so the second OK
            // can save it.
            QVERIFY(a->scheduleNames().isEmpty());
            QVERIFY(a->persistent());
        }
        // With the trigger gone, the same OK on the same dialog has to succeed.
        s.exec(rwtest::droppingTrigger(QStringLiteral("failing"), table));
        e->okButton()->click();
        QVERIFY(!e->isVisible());
    });
    if (existing)
        s.view->onEditAppointmentClicked();
    else
        s.view->onNewAppointmentClicked();
    // Still one message: the second save says nothing.
    QCOMPARE(s.scripted.messages.shown.size(), 1);
    QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM appointment WHERE ClientName = 'Jo Marsh' AND ClientID = 1")),
             QStringLiteral("1"));
    QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM GroupAppt WHERE EndTime = '12:00:00' AND Description = "
                                    "'Jo Marsh'")),
             QStringLiteral("1"));
    // Existing: E1 keeps its one link to Ann. New: E1's link plus the new visit's.
    QCOMPARE(count(s, "GroupLink"), existing ? QStringLiteral("1") : QStringLiteral("2"));
}

// Names that came from the link table have no employee numbers: a client visit is still
// saved, and the user learns why it will not be on the daily lists.
void TestAppointments::noEmployeeNumbers()
{
    // false hands the section names without numbers.
    Scheduling s(addClients, false);
    s.days()->setSelection(0, 6, 0, 6);
    AppointmentEditor* e = s.services.appointmentEditor;
    whileShown(e, [&] {
        e->clientCheck()->click();
        // Index 0 is Al Brook, client 2.
        e->clientCombo()->setCurrentIndex(0);
        e->okButton()->click();
    });
    s.view->onNewAppointmentClicked();
    // The row is written with client 2 and EmployeeID 0, since the schedule has no number.
    QCOMPARE(s.value(QStringLiteral("SELECT ClientID || ',' || EmployeeID FROM appointment")), QStringLiteral("2,0"));
    QCOMPARE(s.scripted.messages.texts(),
             QStringList{"There are no employees yet: the visit is saved, but it will not appear on the daily "
                         "appointment lists until employees are entered."});
}

// Edit needs a selected appointment; a double click edits the selected one, makes a new
// one on selected cells, and does nothing without a selection.
void TestAppointments::callers()
{
    Scheduling s([](Scheduling& s) { addVisit(s, QStringLiteral("E1"), {kAnn}, 0); });
    AppointmentEditor* e = s.services.appointmentEditor;
    // Nothing is selected yet, so Edit only says so, as information.
    s.view->onEditAppointmentClicked();
    QCOMPARE(s.scripted.messages.texts(), QStringList{"Please select an appointment to edit."});
    QCOMPARE(s.scripted.messages.shown.first().type, MsgType::Information);
    s.scripted.messages.clear();

    QString caption;
    auto record = [&] {
        caption = e->windowTitle();
        e->cancelButton()->click();
    };
    s.days()->clearSelection();
    // Called before any whileShown is armed: if this opened the modal editor, nothing would close
    // it and the test would hang.
    s.view->onDayViewDoubleClicked(); // nothing opens: a dialog would stay open here
    // Each whileShown arms one callback for the next editor shown; record keeps the title and
    // cancels.
    whileShown(e, record);
    // Row 2 of Ann's column is free, so the double click adds.
    s.days()->setSelection(0, 2, 0, 2);
    s.view->onDayViewDoubleClicked();
    QCOMPARE(caption, QStringLiteral("Add Appointment"));
    QVERIFY(select(s, QStringLiteral("E1")));
    whileShown(e, record);
    // A real double click on E1's drawn rectangle, after selecting it.
    QTest::mouseDClick(s.days()->viewport(), Qt::LeftButton, {}, s.rectOf(QStringLiteral("E1")).center());
    QCOMPARE(caption, QStringLiteral("Edit Appointment"));
    // Enter on the selected appointment opens it too.
    caption.clear();
    whileShown(e, record);
    QTest::keyClick(s.days(), Qt::Key_Return);
    QCOMPARE(caption, QStringLiteral("Edit Appointment"));
    QCOMPARE(s.scripted.messages.texts(), QStringList());
    // Every dialog was cancelled, so only E1 is stored.
    QCOMPARE(count(s, "GroupAppt"), QStringLiteral("1"));
}

// Overlapping visits on one schedule are marked in the day view, their hints say with
// what; saving one through the editor warns and lets the user go on or go back.
void TestAppointments::clashes()
{
    Scheduling s([](Scheduling& s) {
        // C1 09:00-10:00, C2 09:30-10:30, C3 10:30-11:00, all on Ann.
        addVisit(s, QStringLiteral("C1"), {kAnn}, 0, QStringLiteral("Jo Marsh"), QStringLiteral("09:00:00"),
                 QStringLiteral("10:00:00"));
        addVisit(s, QStringLiteral("C2"), {kAnn}, 0, QStringLiteral("Al Brook"), QStringLiteral("09:30:00"),
                 QStringLiteral("10:30:00"));
        addVisit(s, QStringLiteral("C3"), {kAnn}, 0, QStringLiteral("Di Cole"), QStringLiteral("10:30:00"),
                 QStringLiteral("11:00:00"));
    });
    Days* d = s.days();
    const auto clashOf = [&](const char* id) { return d->clashesOf(s.manager.findAppt(QString::fromLatin1(id)), 0); };
    QCOMPARE(clashOf("C1"), QStringList{"09:30-10:30 Al Brook"});
    QCOMPARE(clashOf("C2"), QStringList{"09:00-10:00 Jo Marsh"});
    // C3 starts at 10:30:00, the very second C2 ends; touching ends do not count as an overlap.
    QCOMPARE(clashOf("C3"), QStringList()); // it starts as C2 ends
    QVERIFY(d->hintAt(s.rectOf(QStringLiteral("C1")).center()).endsWith(QLatin1String("\nClashes with: 09:30-10:30 Al Brook")));
    QVERIFY(!d->hintAt(s.rectOf(QStringLiteral("C3")).center()).contains(QLatin1String("Clashes")));

    // 10:00 is when C1 ends, so only C2 clashes; the warning below must not name Jo Marsh.
    d->setSelection(0, 20, 0, 20); // 10:00-10:29:59 overlaps C2 only
    AppointmentEditor* e = s.services.appointmentEditor;
    // Answers are taken in order: the first warning gets No, the second Yes.
    s.scripted.messages.queueAnswer(MsgButton::No);
    s.scripted.messages.queueAnswer(MsgButton::Yes);
    whileShown(e, [&] {
        e->commentEdit()->setText(QStringLiteral("Check-up"));
        e->okButton()->click();
        QVERIFY(e->isVisible()); // No: back to the dialog, nothing written
        QCOMPARE(count(s, "GroupAppt"), QStringLiteral("3"));
        e->okButton()->click();
        QVERIFY(!e->isVisible());
    });
    s.view->onNewAppointmentClicked();
    const QStringList said = s.scripted.messages.texts();
    // The same warning was shown once per OK.
    QCOMPARE(said.size(), 2);
    QVERIFY2(said[0].startsWith(QLatin1String("This visit overlaps another visit on the same schedule:\nAnn Lee: ")) &&
                 said[0].contains(QLatin1String(" 09:30-10:30 Al Brook\n\nSave it anyway?")) &&
                 !said[0].contains(QLatin1String("Jo Marsh")),
             qPrintable(said[0]));
    QCOMPARE(s.scripted.messages.shown.first().type, MsgType::Warning);
    QCOMPARE(count(s, "GroupAppt"), QStringLiteral("4"));
    // The new visit is marked too.
    const QString id = s.value(QStringLiteral("SELECT ApptID FROM GroupAppt WHERE Description = 'Check-up'"));
    QCOMPARE(d->clashesOf(s.manager.findAppt(id), 0), QStringList{"09:30-10:30 Al Brook"});
}

// The week of the day view repeated from the Scheduling section: what would clash is
// listed first (ticked: skipped), then the copies are made and shown.
void TestAppointments::repeatWeek()
{
    const QDate today = QDate::currentDate();
    Scheduling s([today](Scheduling& s) {
        // R1 is today 09:00-09:59:59 for client 1.
        addVisit(s, QStringLiteral("R1"), {kAnn}, 1, QStringLiteral("Jo Marsh"));
        // R2 sits a week later 09:30-10:30 on Ann, where R1's first weekly copy would land and
        // overlap.
        s.addStored(QStringLiteral("R2"), today.addDays(7), QStringLiteral("09:30:00"), QStringLiteral("10:30:00"), {kAnn});
    });
    QStringList steps;
    // The repeat dialog is made by the section and not shown through the services, so the callback
    // finds it as the active modal widget.
    QTimer::singleShot(0, &s.owner, [&] {
        auto* d = qobject_cast<RepeatWeekDialog*>(QApplication::activeModalWidget());
        QVERIFY(d);
        auto close = qScopeGuard([d] {
            if (d->isVisible())
                d->reject();
        });
        // A week with nothing in it: said, nothing written.
        d->weekPicker()->setDate(today.addDays(-70));
        d->okButton()->click();
        steps << s.scripted.messages.texts();
        d->weekPicker()->setDate(today);
        // Two weeks give copies at +7 days, clashing with R2 and ticked by default, so skipped,
        // and +14 days, which is made.
        d->weeksSpin()->setValue(2);
        // The first press with clashes only lists them and writes nothing; the second makes the
        // copies.
        d->okButton()->click(); // checks first: the clash is listed
        QVERIFY(d->isVisible());
        QCOMPARE(d->clashList()->count(), 1);
        const QString listed = d->clashList()->item(0)->text();
        QVERIFY2(listed.startsWith(QLatin1String("Ann Lee: ")) &&
                     listed.endsWith(QLatin1String(" 09:00-09:59 Jo Marsh clashes with 09:30-10:30 visit R2")),
                 qPrintable(listed));
        QCOMPARE(d->clashList()->item(0)->checkState(), Qt::Checked);
        QCOMPARE(count(s, "GroupAppt"), QStringLiteral("2"));
        d->okButton()->click();
        QVERIFY(!d->isVisible());
    });
    s.view->findChild<QPushButton*>(QStringLiteral("RepeatWeekButton"))->click();
    const QStringList said = s.scripted.messages.texts();
    QCOMPARE(said.size(), 3);
    QVERIFY(said[0].startsWith(QLatin1String("There are no visits to repeat in the week of ")));
    QCOMPARE(said[1], QStringLiteral("Some copies would clash with other visits: they are listed, and the ticked ones "
                                     "will be skipped. Press Repeat again to make the copies."));
    QCOMPARE(said[2], QStringLiteral("1 copy made in the next 2 weeks. 1 skipped."));
    QCOMPARE(s.value(QStringLiteral("SELECT group_concat(StartDate, ',') FROM GroupAppt WHERE ApptID NOT IN ('R1', 'R2')")),
             today.addDays(14).toString(Qt::ISODate));
    QCOMPARE(s.value(QStringLiteral("SELECT ClientID || ',' || ClientName FROM appointment WHERE ApptID <> 'R1'")),
             QStringLiteral("1,Jo Marsh"));
    // Shown where it was put.
    s.days()->setCurrentDate(today.addDays(14));
    // The copy carries its client, shown on Ann's column 0 at +14 days.
    const Schedule* sched = s.days()->colSchedule(0);
    QVERIFY(sched);
    QCOMPARE(sched->appts().size(), 1);
    QCOMPARE(sched->appts().first()->description(), QStringLiteral("Jo Marsh"));
}

// Copies onto the night the clocks go forward (28/03/2027 in the UK) are listed unticked
// after a first Repeat; a ticked one is skipped, the other is made at 02:00, and both are
// said.
void TestAppointments::repeatWeekOverTheClockChange()
{
    // The Sunday a week before the night in question.
    const QDate sunday(2027, 3, 21);
    Scheduling s([sunday](Scheduling& s) {
        // N1 01:30-02:30 on Ann and N2 01:15-01:45 on Bob, both starting before 02:00.
        s.addStored(QStringLiteral("N1"), sunday, QStringLiteral("01:30:00"), QStringLiteral("02:30:00"), {kAnn});
        s.addStored(QStringLiteral("N2"), sunday, QStringLiteral("01:15:00"), QStringLiteral("01:45:00"), {kBob});
    });
    // Both schedules are in the group, so the week's copies cover both.
    groupOf(s, {kAnn, kBob});
    QTimer::singleShot(0, &s.owner, [&] {
        auto* d = qobject_cast<RepeatWeekDialog*>(QApplication::activeModalWidget());
        QVERIFY(d);
        auto close = qScopeGuard([d] {
            if (d->isVisible())
                d->reject();
        });
        d->weekPicker()->setDate(sunday);
        d->weeksSpin()->setValue(1);
        d->okButton()->click();
        QVERIFY(d->isVisible());
        QStringList listed;
        for (int i = 0; i < d->clashList()->count(); ++i) {
            listed << d->clashList()->item(i)->text();
            // Copies moved over the clock change are listed unticked, unlike clashes, so by
            // default they are made.
            QCOMPARE(d->clashList()->item(i)->checkState(), Qt::Unchecked);
        }
        listed.sort();
        // Each moved copy keeps its length from 02:00: N1's hour gives 02:00-03:00, N2's half hour
        // 02:00-02:30.
        QCOMPARE(listed, (QStringList{"Ann Lee: Sun 28/03/2027 01:30-02:30 visit N1 falls when the clocks go forward: "
                                      "moved to 02:00-03:00",
                                      "Bob Bell: Sun 28/03/2027 01:15-01:45 visit N2 falls when the clocks go forward: "
                                      "moved to 02:00-02:30"}));
        QCOMPARE(count(s, "GroupAppt"), QStringLiteral("2"));
        // N2 is ticked, so it is skipped and only N1's copy is written.
        for (int i = 0; i < d->clashList()->count(); ++i)
            if (d->clashList()->item(i)->text().contains(QLatin1String("visit N2")))
                d->clashList()->item(i)->setCheckState(Qt::Checked);
        d->okButton()->click();
        QVERIFY(!d->isVisible());
    });
    s.view->findChild<QPushButton*>(QStringLiteral("RepeatWeekButton"))->click();
    QCOMPARE(s.scripted.messages.texts(),
             (QStringList{"Some copies fall when the clocks go forward: they are listed, moved to the first minute that "
                          "exists, or skipped if you tick them. Press Repeat again to make the copies.",
                          "1 copy made in the next week. 1 skipped. 1 moved to the first minute after the clocks go forward."}));
    QCOMPARE(s.value(QStringLiteral("SELECT group_concat(StartDate || ' ' || StartTime || '-' || EndTime, ',') FROM GroupAppt "
                                    "WHERE ApptID NOT IN ('N1', 'N2')")),
             QStringLiteral("2027-03-28 02:00:00-03:00:00"));
}

void TestAppointments::share_data()
{
    QTest::addColumn<QStringList>("tick");
    QTest::addColumn<QList<MsgButton>>("answers");
    QTest::addColumn<QString>("links");
    QTest::addColumn<bool>("kept"); // the appointment's own row
    // S1 starts on Ann and Bob; ticking all three adds Cy, ticking only Cy leaves just Cy.
    QTest::newRow("P and Q, then R as well") << QStringList{kAnn, kBob, kCy} << QList<MsgButton>{}
                                             << "Ann Lee,Bob Bell,Cy Cole" << true;
    QTest::newRow("only R") << QStringList{kCy} << QList<MsgButton>{} << "Cy Cole" << true;
    // Unticking every schedule asks whether to delete; No leaves the dialog open, and the test
    // cancels it, so S1 keeps both links.
    QTest::newRow("none, then No: kept as it was")
        << QStringList{} << QList<MsgButton>{MsgButton::No} << "Ann Lee,Bob Bell" << true;
    // Yes deletes the GroupAppt row and its links; the appointment row is kept.
    QTest::newRow("none, then Yes: deleted")
        << QStringList{} << QList<MsgButton>{MsgButton::Yes} << "<none>" << false;
}

void TestAppointments::share()
{
    QFETCH(QStringList, tick);
    QFETCH(QList<MsgButton>, answers);
    QFETCH(QString, links);
    QFETCH(bool, kept);
    Scheduling s([](Scheduling& s) { addVisit(s, QStringLiteral("S1"), {kAnn, kBob}, 0); });
    groupOf(s, {kAnn, kBob, kCy});
    // Without a selected appointment Share only says so.
    s.view->onShareClicked();
    QCOMPARE(s.scripted.messages.texts(), QStringList{"Please select an appointment."});
    s.scripted.messages.clear();

    QVERIFY(select(s, QStringLiteral("S1")));
    for (MsgButton b : answers)
        s.scripted.messages.queueAnswer(b);
    ShareDialog* d = s.services.share;
    whileShown(d, [&] {
        QCOMPARE(d->ticked(), (QStringList{kAnn, kBob}));
        d->tickOnly(tick);
        d->okButton()->click();
        // Only a lone No keeps the dialog open after OK.
        const bool stays = answers == QList<MsgButton>{MsgButton::No};
        QCOMPARE(d->isVisible(), stays);
        if (stays)
            d->cancelButton()->click();
    });
    s.view->onShareClicked();
    QCOMPARE(::links(s, QStringLiteral("S1")), links);
    QCOMPARE(count(s, "GroupAppt"), kept ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(count(s, "appointment"), QStringLiteral("1")); // the client's row stays either way
    if (!answers.isEmpty())
        QCOMPARE(s.scripted.messages.texts(),
                 QStringList{"You have removed this appointment from all schedules.  This will cause the "
                             "appointment to be deleted.\nAre you sure this is what you want to do?"});
    // The views show it on exactly its schedules.
    for (int col = 0; col < 3; ++col) {
        // Each of the three group columns must show S1 exactly when its schedule is among the
        // stored links.
        const Schedule* sched = s.days()->colSchedule(col);
        QVERIFY(sched);
        const bool shows = std::any_of(sched->appts().begin(), sched->appts().end(),
                                       [](Appointment* a) { return a->id() == QLatin1String("S1"); });
        QCOMPARE(shows, links.contains(s.days()->colSchedName(col)));
    }
}

// The ticks show the group's schedules (hidden ones unticked); OK shows the ticked ones
// in list order in all three views; Cancel changes nothing.
void TestAppointments::visibleSchedules()
{
    Scheduling s;
    groupOf(s, {kAnn, kBob, kCy});
    // Column 1 is Bob, so the hide leaves Ann and Cy showing.
    s.days()->setSelection(1, 0, 1, 0);
    s.view->onHideScheduleClicked();
    VisibleSchedulesDialog* d = s.services.visibleResources;
    QStringList shown;
    whileShown(d, [&] {
        shown = d->ticked();
        // Cancel after changing the ticks must keep Ann and Cy.
        d->tickOnly({kCy, kBob});
        d->cancelButton()->click();
    });
    s.view->onViewSchedulesClicked();
    QCOMPARE(shown, (QStringList{kAnn, kCy}));
    QCOMPARE(s.days()->compNames(), (QStringList{kAnn, kCy}));

    whileShown(d, [&] {
        // Ticked in the order Cy, Bob, yet shown Bob, Cy: the list's order wins over the order of
        // ticking.
        d->tickOnly({kCy, kBob});
        d->okButton()->click();
    });
    s.view->onViewSchedulesClicked();
    QCOMPARE(s.days()->compNames(), (QStringList{kBob, kCy}));
    QCOMPARE(s.view->weekView()->scheduleNames(), (QStringList{kBob, kCy}));
    QCOMPARE(s.view->monthView()->scheduleNames(), (QStringList{kBob, kCy}));
    QCOMPARE(columns(s.days()).size(), 2);
    QVERIFY(columns(s.days()).first().startsWith(kBob));
}

void TestAppointments::deleteAppointment_data()
{
    // The three-way question for a visit on more than one schedule: No removes it from the
    // selected column's schedule, All from every schedule.
    const QString shared = QStringLiteral(
        "This appointment is shared with other schedules.\nDo you want to delete the appointment from all "
        "schedules?\n\nChoose 'No' to delete the appointment from the selected schedule only.\nChoose 'All' to "
        "delete the appointment from all schedules.");
    const QString sure = QStringLiteral("Are you sure you want to delete the selected appointment?");
    QTest::addColumn<QStringList>("scheds");
    QTest::addColumn<bool>("withRow");   // has its "appointment.DB" row
    QTest::addColumn<int>("column");     // the selected column; -1 none
    QTest::addColumn<QString>("failing"); // a trigger that makes the delete fail
    QTest::addColumn<QList<MsgButton>>("answers");
    QTest::addColumn<QStringList>("said");
    // Three fields joined by spaces: the GroupAppt count, the appointment count and the visit's
    // links.
    QTest::addColumn<QString>("after"); // GroupAppt, appointment rows and links

    QTest::newRow("on one schedule: Yes") << QStringList{kAnn} << true << 0 << QString()
                                          << QList<MsgButton>{MsgButton::Yes} << QStringList{sure} << "0 0 <none>";
    QTest::newRow("on one schedule: No") << QStringList{kAnn} << true << 0 << QString()
                                         << QList<MsgButton>{MsgButton::No} << QStringList{sure} << "1 1 Ann Lee";
    QTest::newRow("shared: No takes it off the selected schedule")
        << QStringList{kAnn, kBob} << true << 0 << QString() << QList<MsgButton>{MsgButton::No}
        << QStringList{shared} << "1 1 Bob Bell";
    // No with no column selected cannot tell which schedule to drop, so it says so and both links
    // stay.
    QTest::newRow("shared: No without a selected column")
        << QStringList{kAnn, kBob} << true << -1 << QString() << QList<MsgButton>{MsgButton::No}
        << QStringList{shared, "No schedule is selected.\nCould not remove appointment from schedule."}
        << "1 1 Ann Lee,Bob Bell";
    // Escape answers Cancel; a box closed otherwise answers nothing: either way nothing changes.
    QTest::newRow("shared: Cancel (Escape) leaves it") << QStringList{kAnn, kBob} << true << 0 << QString()
                                                       << QList<MsgButton>{MsgButton::Cancel} << QStringList{shared}
                                                       << "1 1 Ann Lee,Bob Bell";
    QTest::newRow("shared: the box closed leaves it") << QStringList{kAnn, kBob} << true << 0 << QString()
                                                      << QList<MsgButton>{MsgButton::None} << QStringList{shared}
                                                      << "1 1 Ann Lee,Bob Bell";
    // All asks a second time before anything goes; column 1 is selected there, which does not
    // matter for All.
    QTest::newRow("shared: All, then Yes") << QStringList{kAnn, kBob} << true << 1 << QString()
                                           << QList<MsgButton>{MsgButton::All, MsgButton::Yes}
                                           << QStringList{shared, sure} << "0 0 <none>";
    // A visit with no appointment row is still deleted, and the missing row is reported.
    QTest::newRow("without its appointment.DB row: deleted and said")
        << QStringList{kAnn} << false << 0 << QString() << QList<MsgButton>{MsgButton::Yes}
        << QStringList{sure, "Unable to delete from appointment db"} << "0 0 <none>";
    // The GroupLink delete fails, so the GroupAppt and appointment deletes must not stay either.
    QTest::newRow("failing part of the way: nothing goes")
        << QStringList{kAnn} << true << 0 << "BEFORE DELETE ON GroupLink" << QList<MsgButton>{MsgButton::Yes}
        << QStringList{sure, "The appointment was not deleted: "} << "1 1 Ann Lee";
}

void TestAppointments::deleteAppointment()
{
    QFETCH(QStringList, scheds);
    QFETCH(bool, withRow);
    QFETCH(int, column);
    QFETCH(QString, failing);
    QFETCH(QList<MsgButton>, answers);
    QFETCH(QStringList, said);
    QFETCH(QString, after);
    Scheduling s([&](Scheduling& s) {
        addVisit(s, QStringLiteral("D1"), scheds, withRow ? std::optional<int>(0) : std::nullopt);
    });
    groupOf(s, {kAnn, kBob});
    // Before anything is selected, so it only asks for a selection.
    s.view->onDeleteAppointmentClicked();
    QCOMPARE(s.scripted.messages.texts(), QStringList{"Please select an appointment to delete."});
    s.scripted.messages.clear();
    // Made after the views have loaded, so only the delete meets it.
    if (!failing.isEmpty())
        s.exec(failingTrigger(failing));

    // A -1 column still selects D1 in column 0, and the cells are cleared afterwards so no column
    // is selected.
    QVERIFY(select(s, QStringLiteral("D1"), qMax(column, 0)));
    if (column < 0)
        s.days()->clearSelection();
    for (MsgButton b : answers)
        s.scripted.messages.queueAnswer(b);
    s.view->onDeleteAppointmentClicked();
    // An engine's failure is said after what Rotawell says of it.
    const QStringList texts = s.scripted.messages.texts();
    // Each message is matched on its start, since the engine's own wording follows.
    QCOMPARE(texts.size(), said.size());
    for (qsizetype i = 0; i < said.size(); ++i)
        QVERIFY2(texts[i].startsWith(said[i]), qPrintable(texts[i]));
    // The engine's own words follow, as each engine puts them.
    if (!failing.isEmpty())
        QVERIFY2(texts.last().contains(QLatin1String("the disk is failing")), qPrintable(texts.last()));
    // Every queued answer must have been used, so a question that was expected but never asked
    // fails here.
    QCOMPARE(s.scripted.messages.pendingAnswers(), 0);
    QCOMPARE(count(s, "GroupAppt") + QLatin1Char(' ') + count(s, "appointment") + QLatin1Char(' ') +
                 links(s, QStringLiteral("D1")),
             after);
    // The views show what the tables hold.
    Appointment* a = s.manager.findAppt(QStringLiteral("D1"));
    // A count of 0 means D1 must be gone from the manager; otherwise its schedules must match the
    // links part, from the third field on, such as "Ann Lee,Bob Bell".
    if (after.startsWith(QLatin1Char('0')))
        QVERIFY(!a);
    else
        QCOMPARE(a->scheduleNames().join(QLatin1Char(',')), after.section(QLatin1Char(' '), 2));
}

// The shared-delete question as the user sees it: Escape on the real message box leaves
// the visit where it was; so does Enter, whose button is Cancel.
void TestAppointments::escapeOnTheSharedQuestion()
{
    Scheduling s([](Scheduling& s) { addVisit(s, QStringLiteral("D1"), {kAnn, kBob}, 0); });
    groupOf(s, {kAnn, kBob});
    const QString before = rowsOf(s);
    // The real message service shows actual message boxes; the guard puts the scripted one back
    // even when a check returns early.
    DialogMessageService real;
    Messages::setService(&real);
    auto back = qScopeGuard([&] { Messages::setService(&s.scripted.messages); });
    // Escape answers Cancel and Return presses the default button; both must leave the shared
    // visit alone.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        QVERIFY(select(s, QStringLiteral("D1")));
        QString asked;
        QTimer::singleShot(0, [&asked, key] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            // qt_msgbox_label is the object name Qt gives a message box's text label.
            asked = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            QTest::keyClick(box, key);
        });
        // Blocks in the message box until the single shot presses the key.
        s.view->onDeleteAppointmentClicked();
        QVERIFY2(asked.startsWith(QLatin1String("This appointment is shared with other schedules.")), qPrintable(asked));
        QCOMPARE(rowsOf(s), before);
        QCOMPARE(s.manager.findAppt(QStringLiteral("D1"))->scheduleNames(), (QStringList{kAnn, kBob}));
    }
}

void TestAppointments::employeeFollowsTheSchedule_data()
{
    // The visit's employee starts as Ann's 1, so the first schedule listed must be Ann's.
    QTest::addColumn<QStringList>("scheds"); // the visit's schedules; it was made for the first
    QTest::addColumn<QString>("dragged");     // from the column of
    QTest::addColumn<bool>("share");          // Ctrl held
    QTest::addColumn<QString>("links");
    QTest::addColumn<int>("employee");
    QTest::newRow("moved from Ann to Bob: Bob's") << QStringList{kAnn} << kAnn << false << "Bob Bell" << 2;
    // Cy's copy moved to Bob: Ann still holds the visit, so the employee stays 1.
    QTest::newRow("shared, Cy's copy moved to Bob: still Ann's")
        << QStringList{kAnn, kCy} << kCy << false << "Ann Lee,Bob Bell" << 1;
    // Ann's own copy moved to Bob: Ann no longer holds it, so it becomes Bob's 2.
    QTest::newRow("shared, Ann's copy moved to Bob: Bob's")
        << QStringList{kAnn, kCy} << kAnn << false << "Bob Bell,Cy Cole" << 2;
    QTest::newRow("shared with Bob by Ctrl: still Ann's") << QStringList{kAnn} << kAnn << true << "Ann Lee,Bob Bell" << 1;
}

// A client visit dragged between the group's columns is for the employee of the schedule
// it lands on; a shared one keeps the employee it was made for while that employee's
// schedule still holds it. The daily list finds it by this number.
void TestAppointments::employeeFollowsTheSchedule()
{
    QFETCH(QStringList, scheds);
    QFETCH(QString, dragged);
    QFETCH(bool, share);
    QFETCH(QString, links);
    QFETCH(int, employee);
    Scheduling s([&](Scheduling& s) {
        addClients(s);
        addVisit(s, QStringLiteral("V1"), scheds, 1, QStringLiteral("Jo Marsh"));
        // addVisit writes employee 7; setting 1 makes it Ann's, the employee it was made for.
        s.exec(QStringLiteral("UPDATE appointment SET EmployeeID = 1"));
    });
    groupOf(s, {kAnn, kBob, kCy});
    Days* d = s.days();
    // Scrolled so the 09:00 visit is drawn in the viewport.
    d->scrollToTime(QTime(8, 0));
    const int from = int(d->compNames().indexOf(dragged));
    QRect at;
    // A shared visit has one rectangle per column, so the rectangle wanted is the one inside the
    // dragged column's width.
    for (const auto& [a, r] : d->apptRects())
        if (a->id() == QLatin1String("V1") && d->cellRect(from, 0).left() <= r.left() && r.right() <= d->cellRect(from, 0).right())
            at = r;
    QVERIFY(!at.isNull());
    // Bob's column (1) at the same height, so only the schedule changes and not the time.
    const QPoint to(d->cellRect(1, 0).center().x(), at.center().y());
    QTest::mousePress(d->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseMove(d->viewport(), to);
    // Ctrl held at the release shares the visit with Bob instead of moving it.
    QTest::mouseRelease(d->viewport(), Qt::LeftButton, share ? Qt::ControlModifier : Qt::NoModifier, to);
    QCOMPARE(::links(s, QStringLiteral("V1")), links);
    QCOMPARE(s.value(QStringLiteral("SELECT ClientID || ',' || EmployeeID FROM appointment")),
             QStringLiteral("1,%1").arg(employee));
    QCOMPARE(s.scripted.messages.texts(), QStringList());
}

void TestAppointments::editKeepsTheClient_data()
{
    QTest::addColumn<bool>("clientGone"); // the client was deleted since
    QTest::newRow("text changed in the day view") << false;
    QTest::newRow("client no longer listed") << true;
}

// A visit for Jo Marsh, its text changed with F2, opened with a double click and saved
// without touching the client: the row still names Jo Marsh, not the first client listed.
void TestAppointments::editKeepsTheClient()
{
    QFETCH(bool, clientGone);
    Scheduling s([](Scheduling& s) {
        addClients(s);
        addVisit(s, QStringLiteral("K1"), {kAnn}, 1, QStringLiteral("Jo Marsh"));
        // The employee is set to Ann's number, so the final check shows it kept rather than
        // rewritten.
        s.exec(QStringLiteral("UPDATE appointment SET EmployeeID = 1"));
    });
    if (clientGone)
        s.exec(QStringLiteral("DELETE FROM customer WHERE BusinessUnique = 1"));
    Days* d = s.days();
    d->scrollToTime(QTime(8, 0));
    const QPoint at = s.rectOf(QStringLiteral("K1")).center();
    QTest::mouseClick(d->viewport(), Qt::LeftButton, {}, at);
    // F2 opens the inline text editor, found by its object name.
    QTest::keyClick(d, Qt::Key_F2);
    auto* text = d->findChild<QLineEdit*>(QStringLiteral("ApptTextEditor"));
    QVERIFY(text);
    text->selectAll();
    // The new text no longer matches any client's name.
    QTest::keyClicks(text, QStringLiteral("Jo - key safe 4711"));
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(s.value(QStringLiteral("SELECT Description FROM GroupAppt")), QStringLiteral("Jo - key safe 4711"));

    AppointmentEditor* e = s.services.appointmentEditor;
    QString shown;
    whileShown(e, [&] {
        shown = e->clientCombo()->currentText();
        QVERIFY(e->clientCheck()->isChecked());
        e->okButton()->click();
        QVERIFY(!e->isVisible());
    });
    // The first click selects the visit, the double click then edits it.
    QTest::mouseClick(d->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(d->viewport(), Qt::LeftButton, {}, at);
    // The editor still shows Jo Marsh, found by the row's client number, even when that client is
    // no longer listed.
    QCOMPARE(shown, QStringLiteral("Jo Marsh"));
    QCOMPARE(s.scripted.messages.texts(), QStringList());
    QCOMPARE(s.value(QStringLiteral("SELECT ClientID || ',' || ClientName || ',' || EmployeeID FROM appointment")),
             QStringLiteral("1,Jo Marsh,1"));
}

void TestAppointments::newWithoutCells_data()
{
    QTest::addColumn<bool>("group");
    QTest::addColumn<int>("employee"); // chosen in the single view's list; -1: none to show
    QTest::addColumn<QString>("saved"); // date, time and schedule; empty: nothing
    // Employee index 1 is Bob; the date comes from the goto date and the time from the clock's
    // 14:10.
    QTest::newRow("single view: its day and employee") << false << 1 << "2025-12-20 14:10:00 Bob Bell";
    QTest::newRow("group view: asks for cells") << true << 1 << QString();
    // With -1 the single view's name is cleared, so it shows no employee.
    QTest::newRow("single view with no employee: asks for cells") << false << -1 << QString();
}

// "New" with no cells selected proposes the day and the employee on screen in the single
// view, and asks for cells in the group view: a visit is never written on no schedule.
void TestAppointments::newWithoutCells()
{
    QFETCH(bool, group);
    QFETCH(int, employee);
    QFETCH(QString, saved);
    Scheduling s(addClients);
    // Fixed at 14:10, which the saved row must carry as its start time.
    s.services.appointmentEditor->setClock([] { return QDateTime(QDate::currentDate(), QTime(14, 10)); });
    if (employee >= 0)
        s.choose("ResourceCombo", employee);
    else
        s.days()->setLinearName(QString());
    if (group)
        groupOf(s, {kAnn, kBob});
    // The proposed day; today's date would not show the date is taken from the view.
    s.view->setGotoDate(QDate(2025, 12, 20));
    s.days()->clearSelection();
    AppointmentEditor* e = s.services.appointmentEditor;
    bool opened = false;
    // Whatever opens is saved as a client visit.
    QTimer::singleShot(0, e, [&] {
        if (!e->isVisible())
            return;
        opened = true;
        e->clientCheck()->click();
        e->okButton()->click();
        if (e->isVisible())
            e->reject();
    });
    s.view->onNewAppointmentClicked();
    if (saved.isEmpty()) {
        QVERIFY(!opened);
        QCOMPARE(s.scripted.messages.texts(), QStringList{"Please select the cells of the new appointment's time and schedule."});
        QCOMPARE(s.scripted.messages.shown.first().type, MsgType::Information);
        // Two "0" strings joined, so both tables are empty.
        QCOMPARE(count(s, "GroupAppt") + count(s, "appointment"), QStringLiteral("00"));
        QCOMPARE(s.manager.appts().size(), 0);
        return;
    }
    QVERIFY(opened);
    QCOMPARE(s.value(QStringLiteral("SELECT StartDate || ' ' || StartTime || ' ' || SchedName FROM GroupAppt JOIN "
                                    "GroupLink USING (ApptID)")),
             saved);
    // Bob's number, from the schedule the visit was put on.
    QCOMPARE(s.value(QStringLiteral("SELECT EmployeeID FROM appointment")), QStringLiteral("2"));
}

// Typing any part of a client's name offers the clients that hold it; picking one chooses
// that client.
void TestAppointments::clientFoundByPartOfTheName()
{
    Scheduling s(addClients);
    s.days()->setSelection(0, 18, 0, 18);
    AppointmentEditor* e = s.services.appointmentEditor;
    QStringList offered;
    whileShown(e, [&] {
        e->clientCheck()->click();
        QComboBox* box = e->clientCombo();
        // The client list's accessible name must read "Client".
        QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), QStringLiteral("Client"));
        box->lineEdit()->selectAll();
        // Of the four clients only "Jo Marsh" contains "ars".
        QTest::keyClicks(box->lineEdit(), QStringLiteral("ars"));
        QCompleter* c = box->completer();
        // setCurrentRow returns false past the last match, which ends the loop.
        for (int i = 0; c->setCurrentRow(i); ++i)
            offered << c->currentCompletion();
        QVERIFY(c->popup()->isVisible());
        // Down then Return in the popup picks its first offer, as a user would.
        QTest::keyClick(c->popup(), Qt::Key_Down);
        QTest::keyClick(c->popup(), Qt::Key_Return);
        QCOMPARE(box->currentText(), QStringLiteral("Jo Marsh"));
        e->okButton()->click();
    });
    s.view->onNewAppointmentClicked();
    QCOMPARE(offered, QStringList{"Jo Marsh"});
    QCOMPARE(s.value(QStringLiteral("SELECT ClientID || ',' || ClientName FROM appointment")), QStringLiteral("1,Jo Marsh"));
}

// QTEST_MAIN makes the application object and runs each private slot in order, each _data slot
// feeding its test row by row.
QTEST_MAIN(TestAppointments)
#include "tst_appointments.moc"
