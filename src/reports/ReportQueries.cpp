#include "reports/ReportQueries.h"

namespace rw::reports {

namespace {
// The quoted condition bounds the start date from below only: the engine would read
// every appointment from the chosen day to the last one ever written. An appointment
// never ends before it starts, so its start lies in [d1, d2]: the first part reads that
// range of the start-date index. The second part finds rows that do end before they
// start (written by another tool) through a partial index that holds only those.
const char* kEngine = R"(Select Appointment.*, GroupAppt.* From GroupAppt Cross Join Appointment
Where (GroupAppt.StartDate >= :d1) and (GroupAppt.StartDate <= :d2) and (GroupAppt.EndDate <= :d2)
And (Appointment.ApptID = GroupAppt.ApptID)
And (employeeid<>0)
Union All
Select Appointment.*, GroupAppt.* From GroupAppt Cross Join Appointment
Where ("StartDate" > "EndDate") and (GroupAppt.StartDate > :d2)
And (GroupAppt.StartDate >= :d1) and (GroupAppt.EndDate <= :d2)
And (Appointment.ApptID = GroupAppt.ApptID)
And (employeeid<>0)
order by employeeid)";
} // namespace

Query* newAppointmentListQuery(QObject* owner)
{
    auto* q = new Query(owner);
    q->setObjectName(QStringLiteral("QueryReport2"));
    q->setSql(QStringList{QStringLiteral("Select * From Appointment, GroupAppt"),
                          QStringLiteral("Where ((GroupAppt.StartDate >=:d1) and (GroupAppt.EndDate <=:d2))"),
                          QStringLiteral("And (Appointment.ApptID = GroupAppt.ApptID)"),
                          QStringLiteral("And (employeeid<>0)"), QStringLiteral("order by employeeid")});
    q->setEngineSql(QString::fromLatin1(kEngine));
    return q;
}

} // namespace rw::reports
