#pragma once
// The one question asked before a visit is put where it overlaps another visit on the
// same schedule, whether it was set in the appointment editor or moved, resized, shared
// or typed in the day view. A double visit can be intended, but is usually a slip: the
// question defaults to No.
//
// What the user was shown is handed to the schedule manager: on a server the save checks
// again inside its transaction, so that a visit another desk saved in the meantime is not
// passed over (see ClashAppeared).
#include <QDateTime>
#include <QStringList>

namespace rw::sched {

class ClashAppeared;
class ScheduleManager;

// True when nothing stored on the schedules overlaps [start, end) but the appointment
// itself (ownId), or when the user answers Yes; then, when a manager is given, what was
// seen is kept for the appointment's next save. Throws DbError.
bool clashesAccepted(const QString& dataFolder, const QStringList& schedNames, const QDateTime& start,
                     const QDateTime& end, const QString& ownId, ScheduleManager* manager = nullptr);

// The question put again after a save was refused because another desk saved an
// overlapping visit: it says so first, and lists every visit that overlaps now.
bool clashesAcceptedAgain(const QString& dataFolder, const QStringList& schedNames, const QDateTime& start,
                          const QDateTime& end, const QString& ownId, ScheduleManager* manager);

} // namespace rw::sched
