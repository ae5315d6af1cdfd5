#pragma once
// Visits that overlap on one carer's schedule. Nothing is refused for it (a double visit
// can be intended); the views mark such visits and saving one warns.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace rw::sched {

class Appointment;

// Two periods overlap when each starts before the other ends: one ending as the next
// starts is no clash.
inline bool overlaps(const QDateTime& start1, const QDateTime& end1, const QDateTime& start2, const QDateTime& end2)
{
    return start1 < end2 && start2 < end1;
}
bool overlaps(const Appointment* a, const Appointment* b);

// A stored visit as a clash names it: when, what, and on whose schedule.
struct StoredVisit
{
    QString id;
    QString schedName;
    QDateTime start;
    QDateTime end;
    QString description;
    // "10:00-11:00 Jo Marsh", with the date when it is not `on`.
    QString describe(const QDate& on = QDate()) const;
};

// The stored visits on any of the named schedules that overlap [from, to), once per
// schedule they are on, in order of start. Reads only the dates around the period (and
// the few visits that last more than a day), not the schedules' whole history. Throws
// DbError.
QList<StoredVisit> storedVisitsOverlapping(const QString& dataFolder, const QStringList& names, const QDateTime& from,
                                           const QDateTime& to);

// The statement that finds them, for a number of schedule names: its parameters are the
// day before the period's first date, the period's last date, the names, that day
// before again, the period's first date, and the names again.
QString overlappingVisitsSql(int names);

} // namespace rw::sched
