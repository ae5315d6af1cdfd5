#pragma once
// The appointment store's statements on "GroupAppt.db" and "GroupLink.db", as Rotawell
// quotes them, each with the engine form it runs where the quoted text would make the
// engine read the agency's whole history (see Query::setEngineSql).
#include "database/Query.h"

namespace rw::sched {

class StoreQueries : public QObject
{
    Q_OBJECT
public:
    explicit StoreQueries(QObject* parent = nullptr);
    // The appointments of a set of schedules (Names, a JSON list of schedule names) that
    // touch [D1, D2]: that start on or before D2 and end on or after D1; each with all
    // its links, one row per link (SchedName), the links of one appointment together.
    Query* needApptsQuery;
    // Every appointment that touches [D1, D2], on any schedule, in the same rows.
    Query* windowApptsQuery;
    // The links of one appointment (live: links are appended through it).
    Query* apptSchedulesQuery;
    // One appointment's row (live: appended and edited through it).
    Query* getApptQuery;
    Query* deleteApptLinkQuery;
    Query* deleteApptQuery;
    // The client and the carer an appointment's "appointment.DB" row names.
    Query* apptCarerQuery;
    Query* setApptCarerQuery;
    // An employee's links moved from the old schedule name to the new one; those the new
    // name already has for the same appointment go first.
    Query* renameScheduleQuery;
    Query* dropDoubledLinksQuery;
    // Every schedule name that has at least one appointment.
    Query* schedulesQuery;

    QList<Query*> all() const;

    // The value of NeedApptsQuery's Names: the schedule names as a JSON list.
    static QString namesParam(const QStringList& names);
};

} // namespace rw::sched
