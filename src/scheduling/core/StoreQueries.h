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
    // One schedule's appointments that start and end within [D1, D2].
    Query* needApptsQuery;
    // The links of one appointment (live: links are appended through it).
    Query* apptSchedulesQuery;
    // One appointment's row (live: appended and edited through it).
    Query* getApptQuery;
    Query* deleteApptLinkQuery;
    Query* deleteApptQuery;
    // Every schedule name that has at least one appointment.
    Query* schedulesQuery;

    QList<Query*> all() const;
};

} // namespace rw::sched
