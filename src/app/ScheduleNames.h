#pragma once
// The employee lists that start-up hands to the sections (ResourceCombo and the others):
// every employee in name order, or, when there are none, every schedule name that has
// an appointment. An engine error keeps the names read so far, and says so.
#include "dataui/Section.h"

namespace rw {

class Query;
class Table;

// personnel: the personnel table, open; schedules: the query of the schedule names that
// have links (SchedulesQuery), closed again afterwards.
QList<ScheduleName> readScheduleNames(Table* personnel, Query* schedules);
// The same lists read again while the program runs: the employees are read beside the
// personnel table, so that the Personnel section stays on the employee it shows.
QList<ScheduleName> readScheduleNamesAgain(Table* personnel, Query* schedules);

} // namespace rw
