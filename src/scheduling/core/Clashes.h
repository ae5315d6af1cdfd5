#pragma once
// Visits that overlap on one carer's schedule. Nothing is refused for it (a double visit
// can be intended); the views mark such visits and saving one warns.
#include "database/DbError.h"

#include <QDateTime>
#include <QList>
#include <QSet>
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

// What the user was shown before a visit was saved on these schedules over [start, end):
// the stored visits that overlapped it then (none, when nothing did). On a server a
// save checks again inside its transaction, and a visit that overlaps it now and is not
// among these was saved by another desk in between.
struct ClashesSeen
{
    QStringList names;
    QDateTime start;
    QDateTime end;
    QSet<QString> ids;
};

// A save refused because another desk saved an overlapping visit after the user was asked
// (or nothing overlapped then): the transaction is rolled back, and the question is put
// again with the visits as they are now.
class ClashAppeared : public rw::DbError
{
public:
    // apptId: the visit whose save was refused, when one was.
    explicit ClashAppeared(const QList<StoredVisit>& visits, const QString& apptId = QString());
    const QList<StoredVisit>& visits() const { return m_visits; }
    QString apptId() const { return m_apptId; }

private:
    QList<StoredVisit> m_visits;
    QString m_apptId;
};

// The lines of a clash question: "Ann Lee: 10:00-11:00 Jo Marsh", one a visit.
QStringList clashLines(const QList<StoredVisit>& visits);

// Inside the transaction open on the folder: on a server, waits for any other desk's
// save on the same schedules (the lock lasts until this transaction ends) and throws
// ClashAppeared when a visit now overlaps the period on them that was not among those
// seen; on the file, nothing (its one writer already puts saves in a row). ownId is the
// visit being saved. Throws DbError.
void checkNoNewClash(const QString& dataFolder, const ClashesSeen& seen, const QString& ownId);
// The key of the lock a save on the schedule takes (see rw::lockForTransaction).
QString scheduleLockKey(const QString& schedName);

// The statement that finds them, for a number of schedule names: its parameters are the
// day before the period's first date, the period's last date, the names, that day
// before again, the period's first date, and the names again.
QString overlappingVisitsSql(int names);

} // namespace rw::sched
