// The employee lists and the schedules they name, on the whole program: a long name
// keeps its visits across a restart, a rename in Personnel carries the visits and shows
// in Scheduling at once, and employees and clients added are offered without a restart.
#include "AppFixture.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "database/Database.h"
#include "database/DataModule.h"
#include "database/Table.h"
#include "personnel/PersonnelSection.h"
#include "scheduling/DayView.h"
#include "scheduling/GlanceView.h"
#include "scheduling/ScheduleDialogs.h"
#include "scheduling/core/ScheduleManager.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using namespace rwtest;
using rw::AppointmentEditor;
using rw::MainWindow;
using rw::MsgButton;
using rw::PersonnelSection;
using rw::SchedulingSection;
using rw::sched::Appointment;
using rw::sched::DayView;

namespace {

const QString kLong = QStringLiteral("Christopher-Alex Montgomery-Sm"); // the whole name cut to 30

QStringList items(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

QString value(const RunningAgency& a, const QString& sql)
{
    QSqlQuery q(rw::Database::connection(a.folder.data()));
    return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

void addVisit(RunningAgency& a, const QString& id, const QString& from, const QString& to, const QString& schedName)
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    a.exec(QStringLiteral("INSERT INTO GroupAppt VALUES ('%1', '%2', '%3', '%2', '%4', 'visit %1', 0, 15)")
               .arg(id, today, from, to));
    a.exec(QStringLiteral("INSERT INTO GroupLink VALUES ('%1', '%2')").arg(schedName, id));
}

// Typed as a user types: what a box shows is not written to its field by the program.
void type(QLineEdit* box, const QString& text)
{
    box->selectAll();
    QTest::keyClicks(box, text);
}

// The identifiers of the visits the day view's first column shows.
QStringList shown(DayView* d)
{
    QStringList ids;
    if (const auto* s = d->colSchedule(0))
        for (const Appointment* a : s->appts())
            ids << a->id();
    ids.sort();
    return ids;
}

// Saves a new comment visit on the day view's selected cells through the editor.
void newComment(const RunningAgency& a, const QString& text)
{
    AppointmentEditor* e = a.startup->parts().appointmentEditor;
    QTimer::singleShot(0, e, [e, text] {
        e->commentEdit()->setText(text);
        e->okButton()->click();
        if (e->isVisible())
            e->reject();
    });
    schedule(a.startup->mainWindow())->onNewAppointmentClicked();
}

} // namespace

class TestScheduleLists : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { rw::Program::reset(); }
    void longNameKeepsItsVisits();
    void renameShowsAtOnce();
    void addedEmployeesAndClientsAreOffered();
};

// Links stored under the cut name (by an earlier run, or brought in from the Paradox
// tables) show under the employee; what is made now is filed under the same name, and the
// clash look-up finds it; after a restart everything is still there.
void TestScheduleLists::longNameKeepsItsVisits()
{
    RunningAgency a;
    a.exec("INSERT INTO personaldetails (Firstname, Surname) VALUES (' Christopher-Alex', 'Montgomery-Smithe ')");
    addVisit(a, QStringLiteral("V1"), QStringLiteral("09:00:00"), QStringLiteral("09:59:59"), kLong);
    MainWindow* w = a.start();
    QVERIFY(w);
    SchedulingSection* v = schedule(w);
    QCOMPARE(items(ui<QComboBox>(v, "ResourceCombo")), QStringList{kLong});
    QCOMPARE(items(ui<QComboBox>(w, "cbreportemployees")), QStringList{kLong});
    QCOMPARE(shown(v->dayView()), QStringList{"V1"});

    v->dayView()->setSelection(0, 20, 0, 20); // 10:00
    newComment(a, QStringLiteral("Tea"));
    v->dayView()->setSelection(0, 19, 0, 19); // 09:30, over V1: asked, and No
    newComment(a, QStringLiteral("Lunch"));
    QCOMPARE(a.shown().size(), 1);
    QVERIFY2(a.shown().first().contains(kLong + QStringLiteral(": ")) && a.shown().first().contains(QLatin1String("visit V1")),
             qPrintable(a.shown().first()));
    QCOMPARE(value(a, "SELECT group_concat(SchedName) FROM GroupLink"), kLong + QLatin1Char(',') + kLong);

    a.startup.reset();
    rw::Program::reset();
    w = a.start();
    QVERIFY(w);
    v = schedule(w);
    const QStringList both = shown(v->dayView());
    QCOMPARE(both.size(), 2);
    QVERIFY(both.contains(QStringLiteral("V1")));
}

// Renamed in Personnel, an employee's visits follow: the lists, the views and the loaded
// visits name the new schedule at once.
void TestScheduleLists::renameShowsAtOnce()
{
    RunningAgency a;
    a.exec("INSERT INTO personaldetails (Firstname, Surname, Postcode) VALUES ('Ann', 'Lee', 'AB1 2CD'), "
           "('Bob', 'Bell', 'AB1 2CD')");
    addVisit(a, QStringLiteral("V1"), QStringLiteral("09:00:00"), QStringLiteral("09:59:59"), QStringLiteral("Ann Lee"));
    MainWindow* w = a.start();
    QVERIFY(w);
    SchedulingSection* v = schedule(w);
    auto* resources = ui<QComboBox>(v, "ResourceCombo");
    resources->setCurrentIndex(resources->findText(QStringLiteral("Ann Lee")));
    emit resources->activated(resources->currentIndex());
    QCOMPARE(shown(v->dayView()), QStringList{"V1"});

    auto* personnel = ui<PersonnelSection>(w, "tsPersonnelSection");
    QTest::mouseClick(ui<QPushButton>(w, "btnPersonnel"), Qt::LeftButton);
    QVERIFY(a.startup->parts().data->personnelTable()->locate(QStringLiteral("Surname"), QStringLiteral("Lee")));
    QTest::mouseClick(ui<QPushButton>(personnel, "btnPersonalEdit"), Qt::LeftButton);
    type(ui<QLineEdit>(personnel, "DBEdit1"), QStringLiteral("Anne"));
    a.services.messages.queueAnswer(MsgButton::Yes);
    QTest::mouseClick(ui<QPushButton>(personnel, "btnSaveNew"), Qt::LeftButton);
    QCOMPARE(a.shown(), QStringList{"Do you want to save the Updated Record?"});

    QCOMPARE(value(a, "SELECT SchedName FROM GroupLink WHERE ApptID = 'V1'"), QStringLiteral("Anne Lee"));
    QCOMPARE(items(resources), (QStringList{"Bob Bell", "Anne Lee"}));
    QCOMPARE(resources->currentText(), QStringLiteral("Anne Lee"));
    QCOMPARE(v->dayView()->linearName(), QStringLiteral("Anne Lee"));
    QCOMPARE(shown(v->dayView()), QStringList{"V1"});
    QCOMPARE(a.startup->parts().manager->findAppt(QStringLiteral("V1"))->scheduleNames(), QStringList{"Anne Lee"});
    QCOMPARE(v->weekView()->scheduleNames(), QStringList{"Anne Lee"});
    QCOMPARE(a.startup->parts().share->schedules(), (QStringList{"Bob Bell", "Anne Lee"}));
    QCOMPARE(items(ui<QComboBox>(w, "cbreportemployees")), (QStringList{"Bob Bell", "Anne Lee"}));
    QCOMPARE(a.startup->parts().manager->employeeNumber(QStringLiteral("Anne Lee")), std::optional<int>(1));
}

// An employee added in Personnel is offered in every schedule list, and a client added
// in Customers in the editor's list, without a restart.
void TestScheduleLists::addedEmployeesAndClientsAreOffered()
{
    RunningAgency a;
    a.exec("INSERT INTO personaldetails (Firstname, Surname, Postcode) VALUES ('Bob', 'Bell', 'AB1 2CD')");
    MainWindow* w = a.start();
    QVERIFY(w);
    SchedulingSection* v = schedule(w);
    auto* personnel = ui<PersonnelSection>(w, "tsPersonnelSection");
    QTest::mouseClick(ui<QPushButton>(w, "btnPersonnel"), Qt::LeftButton);
    QTest::mouseClick(ui<QPushButton>(personnel, "btnPersonalAdd"), Qt::LeftButton);
    type(ui<QLineEdit>(personnel, "DBEdit1"), QStringLiteral("Cy"));
    type(ui<QLineEdit>(personnel, "DBEdit2"), QStringLiteral("Cole"));
    type(ui<QLineEdit>(personnel, "DBEdit7"), QStringLiteral("AB1 2CD"));
    a.services.messages.queueAnswer(MsgButton::Yes);
    QTest::mouseClick(ui<QPushButton>(personnel, "btnSaveNew"), Qt::LeftButton);
    QCOMPARE(a.shown(), QStringList{"Do you want to save the New Record?"});
    QCOMPARE(items(ui<QComboBox>(v, "ResourceCombo")), (QStringList{"Bob Bell", "Cy Cole"}));
    QCOMPARE(ui<QComboBox>(v, "ResourceCombo")->currentText(), QStringLiteral("Bob Bell"));
    QCOMPARE(ui<QListWidget>(v, "ResourceComboNum")->count(), 2);
    QCOMPARE(a.startup->parts().visibleResources->schedules(), (QStringList{"Bob Bell", "Cy Cole"}));
    QCOMPARE(items(ui<QComboBox>(w, "cbreportemployees")), (QStringList{"Bob Bell", "Cy Cole"}));

    QWidget* customers = ui<QWidget>(w, "tsCustomers");
    QTest::mouseClick(ui<QPushButton>(personnel, "btnPersonalBack"), Qt::LeftButton);
    QTest::mouseClick(ui<QPushButton>(w, "btnCustomers"), Qt::LeftButton);
    QTest::mouseClick(ui<QPushButton>(customers, "btnCustInsert"), Qt::LeftButton);
    for (auto [box, text] : {std::pair{"dbeCustFirstname", "Jo"}, {"dbeCustSurname", "Marsh"},
                             {"dbeCustPostcode", "AB1 2CD"}, {"dbeCustTelephone", "01234"}})
        type(ui<QLineEdit>(customers, box), QString::fromLatin1(text));
    a.services.messages.queueAnswer(MsgButton::Yes);
    QTest::mouseClick(ui<QPushButton>(customers, "btnCustSave"), Qt::LeftButton);
    AppointmentEditor* e = a.startup->parts().appointmentEditor;
    QStringList offered;
    QTimer::singleShot(0, e, [&] {
        for (int i = 0; i < e->clientCombo()->count(); ++i)
            offered << e->clientCombo()->itemText(i);
        e->reject();
    });
    v->dayView()->setSelection(0, 20, 0, 20);
    v->onNewAppointmentClicked();
    QCOMPARE(offered, QStringList{"Jo Marsh"});
}

QTEST_MAIN(TestScheduleLists)
#include "tst_schedulelists.moc"
