#pragma once
// The one question asked before a visit is put where it overlaps another visit on the
// same schedule, whether it was set in the appointment editor or moved, resized, shared
// or typed in the day view. A double visit can be intended, but is usually a slip: the
// question defaults to No.
#include <QDateTime>
#include <QStringList>

namespace rw::sched {

// True when nothing stored on the schedules overlaps [start, end) but the appointment
// itself (ownId), or when the user answers Yes. Throws DbError.
bool clashesAccepted(const QString& dataFolder, const QStringList& schedNames, const QDateTime& start,
                     const QDateTime& end, const QString& ownId);

} // namespace rw::sched
