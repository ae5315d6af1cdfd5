#pragma once
// The daily appointment list's statement.
#include "database/Query.h"

namespace rw::reports {

// The visits (appointments with an employee) that start within [d1, d2], each joined to
// its "appointment.DB" row and once to every schedule it stands on, in order of
// schedule name and start.
Query* newAppointmentListQuery(QObject* owner);

} // namespace rw::reports
