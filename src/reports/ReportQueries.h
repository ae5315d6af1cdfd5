#pragma once
// The daily appointment list's statement, as Rotawell quotes it, with the engine form
// that it runs (see Query::setEngineSql).
#include "database/Query.h"

namespace rw::reports {

// The appointments that start and end within [d1, d2] and have an employee, joined to
// their "appointment.DB" rows, in employee order.
Query* newAppointmentListQuery(QObject* owner);

} // namespace rw::reports
