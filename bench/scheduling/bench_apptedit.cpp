// The appointment editor and the delete button at two sizes of agency (10,000 and
// 1,000,000 visits; 200 carers, 2,000 clients), each beside the same reads and writes
// done with direct statements in the same process:
//   show   - the editor's show steps for an existing visit: the client list with each
//            client's needs minutes, and the visit's "appointment.DB" row;
//   save   - OK on it: the look for clashes on its schedule, then the period, the
//            "appointment.DB" row, the appointment's row and its links, in one
//            transaction;
//   delete - the delete button on a visit of the day view, answered Yes: its
//            "appointment.DB" row, its row and its links;
//   repeat - twenty carers' week repeated for 52 weeks: the week read, the clashes
//            found, every copy written in one transaction, beside the same rows
//            inserted directly in one transaction.
// Every run's writes are rolled back, so the agencies stay as they were built.
#include "AgencyData.h"
#include "database/Database.h"
#include "database/DataModule.h"
#include "database/Shared.h"
#include "database/Table.h"
#include "dataui/Section.h"
#include "support/ScriptedMessages.h"
#include "scheduling/DayView.h"
#include "scheduling/ScheduleDialogs.h"
#include "scheduling/SchedulingSection.h"
#include "scheduling/core/AppointmentStore.h"
#include "scheduling/core/Clashes.h"
#include "scheduling/core/StoreQueries.h"
#include "scheduling/core/WeekRepeat.h"

#include <QApplication>
#include <QComboBox>
#include <QSqlQuery>
#include <QTimeEdit>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace rw;
using namespace rw::sched;
using namespace rwbench;

namespace {

constexpr int kRuns = 9;
qint64 g_sink = 0;

// A visit's links, found as the program finds them: through the defined index on ApptID
// (which ignores case), then compared exactly. A plain "ApptID = ?" would read every link.
const QString kDropLinksSql =
    QStringLiteral("DELETE FROM GroupLink WHERE (ApptID = ? COLLATE NOCASE) AND (ApptID = ?)");

// A transaction that is never committed: what the work writes is undone.
using Undone = Transaction;

Twins measure(int visits)
{
    Twins out;
    const QString data = dataFolderOf(agencyFolder(visits));
    const QDate first(2024, 1, 1), day(2024, 1, 20);
    const QString carer = carerNames()[7];

    rwtest::ScriptedMessageService messages;
    Messages::setService(&messages);
    DataModule rtdata;
    rtdata.setDataFolder(data);
    rtdata.customerTable()->open();
    rtdata.needsTable()->open();
    StoreQueries queries;
    for (Query* q : queries.all())
        q->setDatabaseName(data);
    ScheduleManager manager;
    AppointmentStore store(&queries, &manager);
    QWidget owner;
    SchedulingServices services;
    services.data = &rtdata;
    services.manager = &manager;
    services.appointmentEditor = new AppointmentEditor(&rtdata, &manager, &owner);
    services.share = new ShareDialog(&owner);
    services.visibleResources = new VisibleSchedulesDialog(&owner);
    auto* section = new SchedulingSection(services, &owner);
    section->chooseInitial();
    section->receiveScheduleNames({{carer, 8}});
    section->selectFirstNames();
    section->setUpViews();
    DayView* days = section->dayView();
    days->setGranularity(60);
    days->setGridStartTime(QTime(0, 0));
    // The carer's January: some forty visits.
    days->setLinearDayCount(31);
    days->setCurrentDate(first);
    QList<Appointment*> month;
    for (int c = 0; c < days->colCount(); ++c)
        if (const Schedule* sched = days->colSchedule(c))
            for (Appointment* a : sched->appts())
                if (!month.contains(a) && !a->isShared()) // shared ones would ask more
                    month << a;
    if (month.size() < kRuns + 2) {
        std::fprintf(stderr, "too few visits in the month\n");
        std::exit(1);
    }
    Appointment* edited = month.first();
    QStringList ids;
    for (Appointment* a : month)
        ids << a->id();
    const QString editedId = edited->id();
    AppointmentEditor* editor = services.appointmentEditor;
    QSqlDatabase db = Database::connection(data);

    // The show steps, beside the same reads: the clients in order, the needs, the row.
    out["show existing"].ours = medianMs(kRuns, [&] {
        editor->prepareFor(edited);
        g_sink += editor->clientCombo()->count();
        editor->runCloseSteps(false);
    });
    {
        QSqlQuery clients(db), needs(db), row(db);
        for (QSqlQuery* q : {&clients, &needs, &row})
            q->setForwardOnly(true);
        clients.prepare(QStringLiteral("SELECT BusinessUnique, Firstname, Surname FROM customer ORDER BY Surname "
                                       "COLLATE NOCASE, Firstname COLLATE NOCASE, BusinessUnique"));
        needs.prepare(QStringLiteral("SELECT CustomerID, TotalMins FROM needs ORDER BY CustomerID, NeedsUnique"));
        row.prepare(QStringLiteral("SELECT * FROM appointment WHERE ApptID = ?"));
        out["show existing"].direct = medianMs(kRuns, [&] {
            QHash<qint64, QString> mins;
            needs.exec();
            while (needs.next())
                mins.insert(needs.value(0).toLongLong(), needs.value(1).toString());
            clients.exec();
            QStringList names, numbers, minutes;
            while (clients.next()) {
                names << clients.value(1).toString().trimmed() + QLatin1Char(' ') + clients.value(2).toString().trimmed();
                numbers << clients.value(0).toString();
                minutes << mins.value(clients.value(0).toLongLong(), QStringLiteral("0"));
            }
            row.addBindValue(editedId);
            row.exec();
            while (row.next())
                g_sink += row.value(1).toLongLong();
            g_sink += names.size() + numbers.size() + minutes.size();
        });
    }

    // OK after moving the end by a minute, as a comment: every write of a save.
    // Only the closing is timed: the showing is measured above.
    {
        QList<double> times;
        for (int run = 0; run < kRuns; ++run) {
            Undone undone(data);
            editor->prepareFor(edited);
            editor->endTimePicker()->setTime(editor->endTimePicker()->time().addSecs(run % 2 ? 60 : -60));
            times << timeMs([&] { editor->runCloseSteps(true); });
        }
        std::sort(times.begin(), times.end());
        out["save existing"].ours = times[kRuns / 2];
    }
    {
        QSqlQuery clash(db), row(db), getAppt(db), setAppt(db), dropLinks(db), addLink(db), carerOf(db);
        // The save first looks for visits it would clash with on its schedule.
        clash.prepare(overlappingVisitsSql(1));
        row.prepare(QStringLiteral("UPDATE appointment SET ClientID = 0, ClientName = ?, EmployeeID = 0 WHERE "
                                   "ApptID = ?"));
        getAppt.prepare(QStringLiteral("SELECT rowid, * FROM GroupAppt WHERE ApptID = ?"));
        setAppt.prepare(QStringLiteral("UPDATE GroupAppt SET StartDate = ?, StartTime = ?, EndDate = ?, EndTime = ?, "
                                       "Description = ?, AlarmEnabled = ?, AlarmAdvance = ? WHERE rowid = ?"));
        dropLinks.prepare(kDropLinksSql);
        addLink.prepare(QStringLiteral("INSERT INTO GroupLink (SchedName, ApptID) VALUES (?, ?)"));
        // After its links, the save reads whose visit it is, to keep it on one of its schedules.
        carerOf.prepare(QStringLiteral("SELECT ClientID, EmployeeID FROM appointment WHERE ApptID = ?"));
        out["save existing"].direct = medianMs(kRuns, [&] {
            Undone undone(data);
            for (const QVariant& v : {QVariant(edited->startDate().addDays(-1).toString(Qt::ISODate)),
                                      QVariant(edited->endDate().toString(Qt::ISODate)), QVariant(carer),
                                      QVariant(edited->startDate().addDays(-1).toString(Qt::ISODate)),
                                      QVariant(edited->startDate().toString(Qt::ISODate)), QVariant(carer)})
                clash.addBindValue(v);
            clash.exec();
            while (clash.next())
                g_sink += clash.value(0).toString().size();
            row.addBindValue(edited->description());
            row.addBindValue(editedId);
            row.exec();
            getAppt.addBindValue(editedId);
            getAppt.exec();
            const qint64 rowid = getAppt.next() ? getAppt.value(0).toLongLong() : 0;
            getAppt.finish();
            for (const QVariant& v : {QVariant(day.toString(Qt::ISODate)), QVariant(QStringLiteral("09:00:00")),
                                      QVariant(day.toString(Qt::ISODate)), QVariant(QStringLiteral("10:00:00")),
                                      QVariant(edited->description()), QVariant(0), QVariant(15), QVariant(rowid)})
                setAppt.addBindValue(v);
            setAppt.exec();
            dropLinks.addBindValue(editedId);
            dropLinks.addBindValue(editedId);
            dropLinks.exec();
            for (const QString& name : edited->scheduleNames()) {
                addLink.addBindValue(name);
                addLink.addBindValue(editedId);
                addLink.exec();
            }
            carerOf.addBindValue(editedId);
            carerOf.exec();
            while (carerOf.next())
                g_sink += carerOf.value(1).toInt();
        });
    }

    // The delete button on a different visit each run, answered Yes.
    int next = 1;
    out["delete"].ours = medianMs(kRuns, [&] {
        Undone undone(data);
        Appointment* victim = month.value(next++);
        const int col = int(first.daysTo(victim->startDate()));
        days->setSelection(col, victim->startTime().hour(), col, victim->startTime().hour());
        days->setSelAppt(victim);
        messages.queueAnswer(MsgButton::Yes);
        section->onDeleteAppointmentClicked();
    });
    {
        QSqlQuery dropRow(db), dropAppt(db), dropLinks(db);
        dropRow.prepare(QStringLiteral("DELETE FROM appointment WHERE ApptID = ?"));
        dropAppt.prepare(QStringLiteral("DELETE FROM GroupAppt WHERE ApptID = ?"));
        dropLinks.prepare(kDropLinksSql);
        int n = 1;
        out["delete"].direct = medianMs(kRuns, [&] {
            Undone undone(data);
            const QString& id = ids.value(n++); // the rows the handler deleted, undone since
            for (QSqlQuery* q : {&dropRow, &dropAppt, &dropLinks}) {
                q->addBindValue(id);
                if (q == &dropLinks)
                    q->addBindValue(id);
                q->exec();
            }
        });
    }
    // Twenty carers' week, fifty-two times over.
    {
        const QStringList twenty = carerNames().mid(0, 20);
        QList<double> ours, direct;
        int copies = 0;
        for (int run = 0; run < 3; ++run) {
            Undone undone(data);
            ours << timeMs([&] {
                WeekRepeat plan(data, twenty, QDate(2024, 1, 7), 52);
                copies = int(plan.copies().size());
                plan.write({});
            });
        }
        WeekRepeat plan(data, twenty, QDate(2024, 1, 7), 52);
        QSqlQuery appt(db), link(db), row(db);
        appt.prepare(QStringLiteral("INSERT INTO GroupAppt (ApptID, StartDate, StartTime, EndDate, EndTime, Description, "
                                    "AlarmEnabled, AlarmAdvance) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        link.prepare(QStringLiteral("INSERT INTO GroupLink (SchedName, ApptID) VALUES (?, ?)"));
        row.prepare(QStringLiteral("INSERT INTO appointment (ApptID, ClientID, ClientName, EmployeeID) VALUES (?, ?, "
                                   "?, ?)"));
        for (int run = 0; run < 3; ++run) {
            Undone undone(data);
            int n = 0;
            direct << timeMs([&] {
                for (const WeekRepeat::Copy& c : plan.copies()) {
                    const QString id = QStringLiteral("D%1-%2").arg(run).arg(n++);
                    for (const QVariant& v :
                         {QVariant(id), QVariant(c.start.date().toString(Qt::ISODate)),
                          QVariant(c.start.time().toString(QStringLiteral("HH:mm:ss"))),
                          QVariant(c.end.date().toString(Qt::ISODate)),
                          QVariant(c.end.time().toString(QStringLiteral("HH:mm:ss"))), QVariant(c.description),
                          QVariant(int(c.alarmEnabled)), QVariant(c.alarmAdvance)})
                        appt.addBindValue(v);
                    appt.exec();
                    for (const QString& sched : c.schedules) {
                        link.addBindValue(sched);
                        link.addBindValue(id);
                        link.exec();
                    }
                    for (const QVariant& v : {QVariant(id), QVariant(c.clientId), QVariant(c.clientName),
                                              QVariant(c.employeeId)})
                        row.addBindValue(v);
                    row.exec();
                }
            });
        }
        std::sort(ours.begin(), ours.end());
        std::sort(direct.begin(), direct.end());
        out["repeat week x52"] = {ours[1], direct[1]};
        std::printf("%d visits: %d copies for twenty carers' week at %d\n", plan.visitCount(), copies, visits);
    }
    if (messages.shown.size() != kRuns)
        std::fprintf(stderr, "unexpected messages: %s\n", qPrintable(messages.texts().join(QLatin1String(" / "))));
    Messages::setService(nullptr);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    agencyFolder(10000);
    agencyFolder(1000000);
    const auto small = measure(10000);
    const auto large = measure(1000000);
    std::printf("\nmedians of %d runs; direct: the same reads and writes prepared once, run in this process\n", kRuns);
    printTwins(small, large);
    std::printf("(checksum %lld)\n", static_cast<long long>(g_sink));
    Database::closeAll();
    return 0;
}
