#include "scheduling/core/StoreQueries.h"

namespace rw::sched {

namespace {
Query* make(QObject* owner, const char* name, const QStringList& lines, bool live, const QString& engine = {})
{
    auto* q = new Query(owner);
    q->setObjectName(QString::fromLatin1(name));
    q->setSql(lines);
    q->setLive(live);
    q->setEngineSql(engine);
    return q;
}

// A batch brings every appointment that touches one of its days, also one that began
// the evening before or goes on past its last day: a visit over midnight shows on both
// days, and clashes with the next morning's visits are seen. The first part reads the
// start-date index from the day before D1 to D2 and looks each link up by its key; the
// second finds the rare visits that last beyond their next day (and so may have begun
// long before D1) through the partial index that holds only those.
const char* kNeedApptsEngine = R"(Select GroupLink.*, GroupAppt.* From GroupAppt Cross Join GroupLink
  Where (SchedName = :SchedName) And (GroupLink.ApptID = GroupAppt.ApptID)
    And (StartDate >= date(:D1, '-1 day')) And (StartDate <= :D2) And (EndDate >= :D1)
Union All
Select GroupLink.*, GroupAppt.* From GroupAppt Cross Join GroupLink
  Where (SchedName = :SchedName) And (GroupLink.ApptID = GroupAppt.ApptID)
    And ("EndDate" > date("StartDate", '+1 day')) And (StartDate < date(:D1, '-1 day')) And (EndDate >= :D1))";

// Distinct names by walking the key's index from one name to the next, instead of
// reading every link.
const char* kSchedulesEngine = R"(With Recursive Names(SchedName) As (
    Select Min(SchedName) From GroupLink
  Union All
    Select (Select SchedName From GroupLink Where SchedName > Names.SchedName Order By SchedName Limit 1)
      From Names Where Names.SchedName Is Not Null)
Select SchedName From Names Where SchedName Is Not Null)";
} // namespace

StoreQueries::StoreQueries(QObject* parent) : QObject(parent)
{
    QObject* owner = this;
    needApptsQuery = make(owner, "NeedApptsQuery",
                          {QStringLiteral("Select * From GroupLink, GroupAppt"),
                           QStringLiteral("  Where (SchedName = :SchedName)"),
                           QStringLiteral("    And (GroupLink.ApptID = GroupAppt.ApptID)"),
                           QStringLiteral("    And ((StartDate <= :D2) and (EndDate >= :D1))")},
                          false, QString::fromLatin1(kNeedApptsEngine));
    apptSchedulesQuery = make(owner, "ApptSchedulesQuery",
                              {QStringLiteral("Select * From GroupLink"), QStringLiteral("  Where ApptID = :ApptID")}, true);
    apptLinksQuery = make(owner, "ApptLinksQuery",
                          {QStringLiteral("Select * From GroupLink"), QStringLiteral("  Where ApptID = :ApptID")}, false);
    getApptQuery = make(owner, "GetApptQuery",
                        {QStringLiteral("Select * From GroupAppt"), QStringLiteral("  Where ApptID = :ApptID")}, true);
    deleteApptLinkQuery = make(owner, "DeleteApptLinkQuery",
                               {QStringLiteral("Delete From GroupLink"), QStringLiteral("  Where ApptID = :ApptID")},
                               false);
    deleteApptQuery = make(owner, "DeleteApptQuery",
                           {QStringLiteral("Delete From GroupAppt"), QStringLiteral("  Where ApptID = :ApptID")}, false);
    apptCarerQuery = make(owner, "ApptCarerQuery",
                          {QStringLiteral("Select ClientID, EmployeeID From Appointment"),
                           QStringLiteral("  Where ApptID = :ApptID")},
                          false);
    setApptCarerQuery = make(owner, "SetApptCarerQuery",
                             {QStringLiteral("Update Appointment Set EmployeeID = :EmployeeID"),
                              QStringLiteral("  Where ApptID = :ApptID")},
                             false);
    renameScheduleQuery = make(owner, "RenameScheduleQuery",
                               {QStringLiteral("Update GroupLink Set SchedName = :NewName"),
                                QStringLiteral("  Where SchedName = :OldName")},
                               false);
    dropDoubledLinksQuery = make(owner, "DropDoubledLinksQuery",
                                 {QStringLiteral("Delete From GroupLink"),
                                  QStringLiteral("  Where (SchedName = :OldName) And ApptID In"),
                                  QStringLiteral("    (Select ApptID From GroupLink Where SchedName = :NewName)")},
                                 false);
    schedulesQuery = make(owner, "SchedulesQuery", {QStringLiteral("Select Distinct(SchedName) From GroupLink")},
                          false, QString::fromLatin1(kSchedulesEngine));
}

QList<Query*> StoreQueries::all() const
{
    return {needApptsQuery, apptSchedulesQuery, apptLinksQuery,      getApptQuery,          deleteApptLinkQuery,
            deleteApptQuery, apptCarerQuery,    setApptCarerQuery,   renameScheduleQuery,   dropDoubledLinksQuery,
            schedulesQuery};
}

} // namespace rw::sched
