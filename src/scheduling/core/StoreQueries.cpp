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

// The quoted date condition bounds the start date from below only, so the engine would
// read every link of the schedule (its whole history) to keep one week. An appointment
// never ends before it starts, so its start lies in [D1, D2]: the first part reads that
// range of the start-date index and looks each link up by its key. The second part
// finds rows that do end before they start (no program writes them, but another tool
// might), through a partial index that holds only those, so no row of the quoted form
// is lost.
const char* kNeedApptsEngine = R"(Select GroupLink.*, GroupAppt.* From GroupAppt Cross Join GroupLink
  Where (SchedName = :SchedName) And (GroupLink.ApptID = GroupAppt.ApptID)
    And (StartDate >= :D1) And (StartDate <= :D2) And (EndDate <= :D2)
Union All
Select GroupLink.*, GroupAppt.* From GroupAppt Cross Join GroupLink
  Where (SchedName = :SchedName) And (GroupLink.ApptID = GroupAppt.ApptID)
    And ("StartDate" > "EndDate") And (StartDate > :D2) And (StartDate >= :D1) And (EndDate <= :D2))";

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
                           QStringLiteral("    And ((StartDate >= :D1) and (EndDate <= :D2))")},
                          false, QString::fromLatin1(kNeedApptsEngine));
    apptSchedulesQuery = make(owner, "ApptSchedulesQuery",
                              {QStringLiteral("Select * From GroupLink"), QStringLiteral("  Where ApptID = :ApptID")}, true);
    getApptQuery = make(owner, "GetApptQuery",
                        {QStringLiteral("Select * From GroupAppt"), QStringLiteral("  Where ApptID = :ApptID")}, true);
    deleteApptLinkQuery = make(owner, "DeleteApptLinkQuery",
                               {QStringLiteral("Delete From GroupLink"), QStringLiteral("  Where ApptID = :ApptID")},
                               false);
    deleteApptQuery = make(owner, "DeleteApptQuery",
                           {QStringLiteral("Delete From GroupAppt"), QStringLiteral("  Where ApptID = :ApptID")}, false);
    schedulesQuery = make(owner, "SchedulesQuery", {QStringLiteral("Select Distinct(SchedName) From GroupLink")},
                          false, QString::fromLatin1(kSchedulesEngine));
}

QList<Query*> StoreQueries::all() const
{
    return {needApptsQuery, apptSchedulesQuery, getApptQuery, deleteApptLinkQuery, deleteApptQuery, schedulesQuery};
}

} // namespace rw::sched
