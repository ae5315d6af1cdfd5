#include "reports/ReportQueries.h"

namespace rw::reports {

// A visit is listed once for every schedule it stands on (its links), so that a visit
// shared by two carers is on both their sheets; and on the day it starts, however late
// it ends. The start-date index finds the day's rows.
Query* newAppointmentListQuery(QObject* owner)
{
    auto* q = new Query(owner);
    q->setObjectName(QStringLiteral("QueryReport2"));
    q->setSql(QStringList{QStringLiteral("Select * From Appointment, GroupAppt, GroupLink"),
                          QStringLiteral("Where ((GroupAppt.StartDate >=:d1) and (GroupAppt.StartDate <=:d2))"),
                          QStringLiteral("And (Appointment.ApptID = GroupAppt.ApptID)"),
                          QStringLiteral("And (GroupLink.ApptID = GroupAppt.ApptID)"),
                          QStringLiteral("And (employeeid<>0)"),
                          QStringLiteral("order by SchedName, StartDate, StartTime")});
    return q;
}

} // namespace rw::reports
