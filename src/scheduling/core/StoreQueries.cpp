#include "scheduling/core/StoreQueries.h"

#include <QJsonArray>
#include <QJsonDocument>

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

// The visits of a batch: every appointment on one of the batch's schedule names (a JSON
// list) that touches one of its days, also one that began the evening before or goes on
// past its last day (a visit over midnight shows on both days, and clashes with the next
// morning's visits are seen), each with all its links, one row per link. The first part
// reads the start-date index from the day before D1 to D2; the second finds the rare
// visits that last beyond their next day (and so may have begun long before D1) through
// the partial index that holds only those. Each visit's links are found through the
// defined index on ApptID, which ignores case, and then compared exactly; "+" keeps the
// engine from probing the link key once per name and visit.
const char* kNeedAppts = R"(Select GroupAppt.*, GroupLink.SchedName From GroupAppt Cross Join GroupLink
  Where (GroupLink.ApptID = GroupAppt.ApptID Collate NoCase) And (GroupLink.ApptID = GroupAppt.ApptID)
    And (StartDate >= date(:D1, '-1 day')) And (StartDate <= :D2) And (EndDate >= :D1)
    And Exists (Select 1 From GroupLink As Shown
      Where (Shown.ApptID = GroupAppt.ApptID Collate NoCase) And (Shown.ApptID = GroupAppt.ApptID)
        And (+Shown.SchedName In (Select value From json_each(:Names))))
Union All
Select GroupAppt.*, GroupLink.SchedName From GroupAppt Cross Join GroupLink
  Where (GroupLink.ApptID = GroupAppt.ApptID Collate NoCase) And (GroupLink.ApptID = GroupAppt.ApptID)
    And ("EndDate" > date("StartDate", '+1 day')) And (StartDate < date(:D1, '-1 day')) And (EndDate >= :D1)
    And Exists (Select 1 From GroupLink As Shown
      Where (Shown.ApptID = GroupAppt.ApptID Collate NoCase) And (Shown.ApptID = GroupAppt.ApptID)
        And (+Shown.SchedName In (Select value From json_each(:Names)))))";

// Every visit that touches the days, whoever's schedules it is on, with each of its links,
// one row per link, the links of one visit together: the same reads as NeedApptsQuery
// without its test of the names, for a batch of so many names that most visits of the
// days are on one of them.
const char* kWindowAppts = R"(Select GroupAppt.*, GroupLink.SchedName From GroupAppt Cross Join GroupLink
  Where (GroupLink.ApptID = GroupAppt.ApptID Collate NoCase) And (GroupLink.ApptID = GroupAppt.ApptID)
    And (StartDate >= date(:D1, '-1 day')) And (StartDate <= :D2) And (EndDate >= :D1)
Union All
Select GroupAppt.*, GroupLink.SchedName From GroupAppt Cross Join GroupLink
  Where (GroupLink.ApptID = GroupAppt.ApptID Collate NoCase) And (GroupLink.ApptID = GroupAppt.ApptID)
    And ("EndDate" > date("StartDate", '+1 day')) And (StartDate < date(:D1, '-1 day')) And (EndDate >= :D1))";

// One appointment's links, through the defined index on ApptID (which ignores case),
// compared exactly.
const char* kApptSchedulesEngine = R"(Select * From GroupLink
  Where (ApptID = :ApptID Collate NoCase) And (ApptID = :ApptID))";
const char* kDeleteApptLinkEngine = R"(Delete From GroupLink
  Where (ApptID = :ApptID Collate NoCase) And (ApptID = :ApptID))";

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
    needApptsQuery = make(owner, "NeedApptsQuery", {QString::fromLatin1(kNeedAppts)}, false);
    windowApptsQuery = make(owner, "WindowApptsQuery", {QString::fromLatin1(kWindowAppts)}, false);
    apptSchedulesQuery = make(owner, "ApptSchedulesQuery",
                              {QStringLiteral("Select * From GroupLink"), QStringLiteral("  Where ApptID = :ApptID")}, true,
                              QString::fromLatin1(kApptSchedulesEngine));
    getApptQuery = make(owner, "GetApptQuery",
                        {QStringLiteral("Select * From GroupAppt"), QStringLiteral("  Where ApptID = :ApptID")}, true);
    deleteApptLinkQuery = make(owner, "DeleteApptLinkQuery",
                               {QStringLiteral("Delete From GroupLink"), QStringLiteral("  Where ApptID = :ApptID")},
                               false, QString::fromLatin1(kDeleteApptLinkEngine));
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

QString StoreQueries::namesParam(const QStringList& names)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
}

QList<Query*> StoreQueries::all() const
{
    return {needApptsQuery,    windowApptsQuery,   apptSchedulesQuery, getApptQuery,        deleteApptLinkQuery,
            deleteApptQuery,   apptCarerQuery,     setApptCarerQuery,   renameScheduleQuery,
            dropDoubledLinksQuery, schedulesQuery};
}

} // namespace rw::sched
