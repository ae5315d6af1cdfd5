#pragma once
// The appointment store: the schedule manager's three events answered on the tables,
// through the store's statements. Loading a batch reads the appointments of its
// schedule names that touch its days, with their links, in one statement (each once,
// whatever schedules share it); saving writes an appointment's row and its schedule
// links in one transaction, and keeps a client visit's employee on one of its
// schedules; deleting removes both.
#include "scheduling/core/ScheduleManager.h"

namespace rw::sched {

class StoreQueries;

class AppointmentStore
{
public:
    // Answers the manager's events from now on.
    AppointmentStore(StoreQueries* queries, ScheduleManager* manager);

    // utfScheduleManager1LoadBatch, for a set of schedule names at once.
    void loadBatch(const QStringList& batchNames, const QDate& batchStartDate, const QDate& batchEndDate);
    void postAppointment(Appointment* appt); // utfScheduleManager1PostAppt
    void deleteAppointment(Appointment* appt); // utfScheduleManager1DeleteAppt

private:
    void keepCarer(Appointment* appt);

    StoreQueries* m_queries;
    ScheduleManager* m_manager;
};

} // namespace rw::sched
