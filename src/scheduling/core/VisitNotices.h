#pragma once
// What one desk tells the others when its save touched visits: the schedule names whose
// visits changed, on the server's channel for visits. The names go as a JSON list; a
// list too long for one notice goes as "all", and every schedule is read again.
#include <QString>
#include <QStringList>
#include <optional>

namespace rw::sched {

// The channel the desks' visit notices go on.
QString visitsChannel();

// The payload for a change of the visits on these schedules.
QString visitsPayload(QStringList names);

// The schedule names a payload from another desk names, or nullopt for every schedule:
// "all", and anything that is not a plain list of names of a schedule name's length
// (another desk's text is not trusted; reading everything again is always right).
std::optional<QStringList> touchedSchedules(const QString& payload);

// Tells the other desks, inside the transaction open on the folder, that the visits on
// these schedules changed. Nothing on the file. Throws DbError.
void tellOtherDesks(const QString& dataFolder, const QStringList& names);

} // namespace rw::sched
