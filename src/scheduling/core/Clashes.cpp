/*
 * Finds the stored visits on named schedules that overlap a period, and rechecks them inside a
 * save's transaction. storedVisitsOverlapping builds its statement with overlappingVisitsSql,
 * binds the parameters in that statement's order, keeps only exact overlaps and sorts them.
 * checkNoNewClash locks each schedule by scheduleLockKey before that read, then throws
 * ClashAppeared for any overlapping visit the user was not shown. The exception's message is made
 * of clashLines, one describe() per visit.
 */
#include "scheduling/core/Clashes.h"

#include "database/Database.h"
#include "database/Engine.h"
#include "database/ServerNotices.h"
#include "scheduling/core/Appointment.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace rw::sched {

bool overlaps(const Appointment* a, const Appointment* b) { return overlaps(a->start(), a->end(), b->start(), b->end()); }

QString StoredVisit::describe(const QDate& on) const
{
    const QString times = start.time().toString(QStringLiteral("HH:mm")) + QLatin1Char('-') +
                          end.time().toString(QStringLiteral("HH:mm"));
    // The date is left out only when on is valid and is the start's date; with the default invalid
    // on, the localised date always leads.
    const QString when = on.isValid() && start.date() == on
                             ? times
                             : QLocale().toString(start.date(), QStringLiteral("ddd dd/MM/yyyy")) + QLatin1Char(' ') + times;
    return description.isEmpty() ? when : when + QLatin1Char(' ') + description;
}

// One "?" per name in each of the two IN lists, so two names give 4 + 2*2 = 8 parameters.
QString overlappingVisitsSql(int names)
{
    QStringList marks;
    for (int i = 0; i < names; ++i)
        marks << QStringLiteral("?");
    // Each visit's links are found by its identifier, through the defined index (which
    // ignores case) and then exactly, and only then compared with the names ("+" keeps
    // the engine from probing the link key once per name and visit).
    const QString inNames = QStringLiteral("+SchedName IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    // A visit that overlaps started at most a day before the period's first date, unless
    // it lasts beyond its next day: those few have an index of their own.
    const QString head = QStringLiteral(
        "SELECT GroupAppt.ApptID, SchedName, StartDate, StartTime, EndDate, EndTime, Description "
        "FROM GroupAppt CROSS JOIN GroupLink ON (GroupLink.ApptID = GroupAppt.ApptID COLLATE NOCASE) "
        "AND (GroupLink.ApptID = GroupAppt.ApptID) WHERE ");
    // The branches cannot return the same row: the first takes StartDate >= the day before, the
    // second StartDate < that same day.
    return head + QStringLiteral("StartDate >= ? AND StartDate <= ? AND ") + inNames + QStringLiteral(" UNION ALL ") +
           head +
           QStringLiteral("\"EndDate\" > date(\"StartDate\", '+1 day') AND StartDate < ? AND EndDate >= ? AND ") +
           inNames;
}

QList<StoredVisit> storedVisitsOverlapping(const QString& dataFolder, const QStringList& names,
                                           const QDateTime& periodStart, const QDateTime& periodEnd)
{
    // Wall-clock readings, as the visits are kept.
    const QDateTime from(periodStart.date(), periodStart.time(), Qt::UTC);
    const QDateTime to(periodEnd.date(), periodEnd.time(), Qt::UTC);
    QList<StoredVisit> out;
    // No names, or an empty or reversed period, returns nothing without opening the database.
    if (names.isEmpty() || !(from < to))
        return out;
    const QString sql = overlappingVisitsSql(int(names.size()));
    const QSqlDatabase db = Database::connection(dataFolder);
    QSqlQuery& q = Database::statement(db, sql);
    // For a period from Tuesday 09:00, early is Monday, so a visit from Monday 22:00 to Tuesday
    // 10:00 is found by the first branch.
    const QString early = from.date().addDays(-1).toString(Qt::ISODate);
    const QString last = to.date().toString(Qt::ISODate);
    // at walks the placeholders in order, and must follow overlappingVisitsSql's layout exactly.
    int at = 0;
    q.bindValue(at++, early);
    q.bindValue(at++, last);
    for (const QString& n : names)
        q.bindValue(at++, n);
    q.bindValue(at++, early);
    q.bindValue(at++, from.date().toString(Qt::ISODate));
    for (const QString& n : names)
        q.bindValue(at++, n);
    if (!q.exec())
        throw engineError(db, q.lastError());
    while (q.next()) {
        StoredVisit v;
        v.id = q.value(0).toString();
        v.schedName = q.value(1).toString();
        v.start = QDateTime(QDate::fromString(q.value(2).toString(), Qt::ISODate),
                            QTime::fromString(q.value(3).toString(), Qt::ISODate), Qt::UTC);
        v.end = QDateTime(QDate::fromString(q.value(4).toString(), Qt::ISODate),
                          QTime::fromString(q.value(5).toString(), Qt::ISODate), Qt::UTC);
        v.description = q.value(6).toString();
        // The statement selects by date only, so this exact test drops, for example, a Tuesday
        // 08:00-09:00 visit against a period starting at 09:00. Rows whose date or time fails to
        // parse are skipped.
        if (v.start.isValid() && v.end.isValid() && overlaps(v.start, v.end, from, to))
            out << v;
    }
    // The statement comes by reference from Database::statement, so its results are released
    // before returning.
    q.finish();
    std::sort(out.begin(), out.end(), [](const StoredVisit& a, const StoredVisit& b) {
        return a.start != b.start ? a.start < b.start : a.schedName < b.schedName;
    });
    return out;
}

QStringList clashLines(const QList<StoredVisit>& visits)
{
    QStringList lines;
    for (const StoredVisit& v : visits)
        lines << v.schedName + QStringLiteral(": ") + v.describe();
    return lines;
}

// The message is a heading, one clash line per visit, and a closing sentence. The visits and id
// are kept so that the question can be asked again.
ClashAppeared::ClashAppeared(const QList<StoredVisit>& visits, const QString& apptId)
    : rw::DbError(QCoreApplication::translate("TApptEdit", "Another desk has just saved a visit that overlaps this one:") +
                  QLatin1Char('\n') + clashLines(visits).join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
                  QCoreApplication::translate("TApptEdit", "The change was not saved.")),
      m_visits(visits), m_apptId(apptId)
{
}

QString scheduleLockKey(const QString& schedName) { return QStringLiteral("schedule:") + schedName; }

void checkNoNewClash(const QString& dataFolder, const ClashesSeen& seen, const QString& ownId)
{
    // On a file, or with no schedules, neither the lock nor the read is done.
    if (!Database::onServer(dataFolder) || seen.names.isEmpty())
        return;
    // One lock per schedule: two desks saving on the same carer take turns, and the one
    // that waited reads what the other committed.
    QStringList keys;
    for (const QString& name : seen.names)
        keys << scheduleLockKey(name);
    // The locks must come before the read, so that a desk that waited sees what the other desk
    // committed.
    rw::lockForTransaction(dataFolder, keys);
    QList<StoredVisit> fresh;
    // The visit's own stored row and every visit already shown are excluded. Anything left throws
    // ClashAppeared and stops the save.
    for (const StoredVisit& v : storedVisitsOverlapping(dataFolder, seen.names, seen.start, seen.end))
        if (v.id != ownId && !seen.ids.contains(v.id))
            fresh << v;
    if (!fresh.isEmpty())
        throw ClashAppeared(fresh, ownId);
}

} // namespace rw::sched
