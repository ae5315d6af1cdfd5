#include "scheduling/core/WeekRepeat.h"

#include "database/Database.h"
#include "database/Dataset.h"
#include "database/Engine.h"
#include "database/ServerNotices.h"
#include "scheduling/core/Appointment.h"
#include "scheduling/core/Clashes.h"
#include "scheduling/core/VisitNotices.h"

#include <QHash>
#include <QLocale>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace rw::sched {

namespace {
constexpr int kClientNameSize = 50;

QDateTime at(const QVariant& date, const QVariant& time)
{
    return QDateTime(QDate::fromString(date.toString(), Qt::ISODate), QTime::fromString(time.toString(), Qt::ISODate),
                     Qt::UTC);
}

void run(const QSqlDatabase& db, QSqlQuery& q)
{
    if (!q.exec())
        throw engineError(db, q.lastError());
}

QString whenOf(const QDateTime& start, const QDateTime& end)
{
    return start.time().toString(QStringLiteral("HH:mm")) + QLatin1Char('-') + end.time().toString(QStringLiteral("HH:mm"));
}

// Whether the clocks of the zone show this wall time that day (not when they go forward
// over it).
bool shown(const QTimeZone& zone, const QDateTime& wall)
{
    const QDateTime t(wall.date(), wall.time(), zone);
    return t.isValid() && t.date() == wall.date() && t.time() == wall.time();
}
} // namespace

QDate WeekRepeat::weekStartOf(const QDate& date) { return date.addDays(-(date.dayOfWeek() % 7)); }

WeekRepeat::WeekRepeat(const QString& dataFolder, const QStringList& names, const QDate& week, int weeks,
                       const QTimeZone& zone)
    : m_dataFolder(dataFolder), m_weekStart(weekStartOf(week)), m_weeks(weeks), m_zone(zone)
{
    if (weeks < 1 || weeks > kMostWeeks)
        throw ScheduleError(QStringLiteral("A week can be repeated for 1 to %1 weeks.").arg(kMostWeeks));
    if (!week.isValid())
        throw ScheduleError(QStringLiteral("Choose the week to repeat."));
    readWeek(names);
    moveOutOfSkippedTimes();
    findClashes();
}

QString WeekRepeat::weekVisitsSql(int names)
{
    QStringList marks;
    for (int i = 0; i < names; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("SELECT DISTINCT GroupAppt.ApptID, StartDate, StartTime, EndDate, EndTime, Description, "
                          "AlarmEnabled, AlarmAdvance FROM GroupAppt CROSS JOIN GroupLink ON (GroupLink.ApptID = "
                          "GroupAppt.ApptID COLLATE NOCASE) AND (GroupLink.ApptID = GroupAppt.ApptID) WHERE "
                          "StartDate >= ? AND StartDate <= ? AND +SchedName IN (") +
           marks.join(QStringLiteral(", ")) + QStringLiteral(") ORDER BY StartDate, StartTime, GroupAppt.ApptID");
}

// Links by ApptID go through its defined index, which ignores case, and are then compared
// exactly.
QString WeekRepeat::visitLinksSql()
{
    return QStringLiteral("SELECT SchedName FROM GroupLink WHERE (ApptID = ? COLLATE NOCASE) AND (ApptID = ?) "
                          "ORDER BY rowid");
}

// A copy that would start or end at a wall time the clocks skip (a Sunday 01:30 copied
// onto the night the clocks go forward) would be stored as a time no clock showed, and
// a calendar would put it elsewhere: it starts at the first minute that exists instead,
// and lasts as long as the visit copied.
void WeekRepeat::moveOutOfSkippedTimes()
{
    if (!m_zone.isValid())
        return;
    for (int i = 0; i < m_copies.size(); ++i) {
        Copy& c = m_copies[i];
        const bool startShown = shown(m_zone, c.start), endShown = shown(m_zone, c.end);
        if (startShown && endShown)
            continue;
        const qint64 length = c.start.secsTo(c.end);
        QDateTime from = c.start;
        for (int minute = 0; minute < 24 * 60 && !shown(m_zone, from); ++minute)
            from = from.addSecs(60);
        const QDateTime end = QDateTime(from.date(), from.time(), m_zone).addSecs(length);
        c.copiedStart = c.start;
        c.copiedEnd = c.end;
        c.moved = true;
        c.start = from;
        c.end = QDateTime(end.date(), end.time(), Qt::UTC);
        m_moved << i;
    }
}

// The week's visits on the names (each once, however many of them share it), with all
// their schedules and their client's row.
void WeekRepeat::readWeek(const QStringList& names)
{
    if (names.isEmpty())
        return;
    const QSqlDatabase db = Database::connection(m_dataFolder);
    QSqlQuery& visits = Database::statement(db, weekVisitsSql(int(names.size())));
    QSqlQuery& links = Database::statement(db, visitLinksSql());
    QSqlQuery& client = Database::statement(
        db, QStringLiteral("SELECT ClientID, ClientName, EmployeeID FROM appointment WHERE ApptID = ?"));
    int i = 0;
    visits.bindValue(i++, m_weekStart.toString(Qt::ISODate));
    visits.bindValue(i++, m_weekStart.addDays(6).toString(Qt::ISODate));
    for (const QString& n : names)
        visits.bindValue(i++, n);
    run(db, visits);
    QList<Copy> week;
    while (visits.next()) {
        Copy c;
        c.sourceId = visits.value(0).toString();
        c.start = at(visits.value(1), visits.value(2));
        c.end = at(visits.value(3), visits.value(4));
        c.description = visits.value(5).toString();
        c.alarmEnabled = visits.value(6).toInt() != 0;
        c.alarmAdvance = qMax(0, visits.value(7).toInt());
        // A stored period that breaks the rule is not copied on.
        if (!c.start.isValid() || !c.end.isValid() || !(c.start < c.end))
            continue;
        week << c;
    }
    visits.finish();
    for (Copy& c : week) {
        links.bindValue(0, c.sourceId);
        links.bindValue(1, c.sourceId);
        run(db, links);
        while (links.next())
            c.schedules << links.value(0).toString();
        links.finish();
        client.bindValue(0, c.sourceId);
        run(db, client);
        if (client.next()) {
            c.clientId = client.value(0).toLongLong();
            c.clientName = client.value(1).toString();
            c.employeeId = client.value(2).toLongLong();
        } else {
            // A visit typed straight into the day view has no client's row: its copies
            // get the row of a comment.
            c.clientName = c.description.left(kClientNameSize);
        }
        client.finish();
    }
    m_visits = int(week.size());
    for (int w = 1; w <= m_weeks; ++w)
        for (const Copy& c : std::as_const(week)) {
            Copy copy = c;
            copy.week = w;
            copy.start = c.start.addDays(7 * w);
            copy.end = c.end.addDays(7 * w);
            m_copies << copy;
        }
}

// Each copy against what stands on its schedules in the weeks it goes to, and against
// the other copies there.
void WeekRepeat::findClashes()
{
    if (m_copies.isEmpty())
        return;
    QStringList scheds;
    QDateTime from = m_copies.first().start, to = m_copies.first().end;
    for (const Copy& c : std::as_const(m_copies)) {
        for (const QString& s : c.schedules)
            if (!scheds.contains(s))
                scheds << s;
        from = qMin(from, c.start);
        to = qMax(to, c.end);
    }
    struct Entry
    {
        QDateTime start, end;
        QString description;
        int copy; // -1: a stored visit
    };
    // By schedule and start date; visits longer than a day are looked at for every copy.
    QHash<QString, QHash<QDate, QList<Entry>>> byDay;
    QHash<QString, QList<Entry>> longOnes;
    auto add = [&](const QString& sched, const Entry& e) {
        if (e.start.date().daysTo(e.end.date()) > 1)
            longOnes[sched] << e;
        else
            byDay[sched][e.start.date()] << e;
    };
    m_scheds = scheds;
    m_from = from;
    m_to = to;
    for (const StoredVisit& v : storedVisitsOverlapping(m_dataFolder, scheds, from, to)) {
        add(v.schedName, {v.start, v.end, v.description, -1});
        m_seen.insert(v.id);
    }
    for (int i = 0; i < m_copies.size(); ++i) {
        const Copy& c = m_copies[i];
        for (const QString& s : c.schedules)
            add(s, {c.start, c.end, c.description, i});
    }
    for (int i = 0; i < m_copies.size(); ++i) {
        const Copy& c = m_copies[i];
        for (const QString& s : c.schedules) {
            const QHash<QDate, QList<Entry>> days = byDay.value(s);
            auto check = [&](const QList<Entry>& entries) {
                for (const Entry& e : entries)
                    if (e.copy != i && overlaps(c.start, c.end, e.start, e.end)) {
                        // The other visit's date is said when it is not the copy's.
                        StoredVisit other{QString(), s, e.start, e.end, e.description};
                        QString text = other.describe(c.start.date());
                        if (e.copy >= 0)
                            text += tr(" (a copy)");
                        m_clashes << Clash{i, s, text};
                    }
            };
            for (QDate d = c.start.date().addDays(-1); d <= c.end.date(); d = d.addDays(1))
                check(days.value(d));
            check(longOnes.value(s));
        }
    }
}

QString WeekRepeat::describe(const Clash& clash) const
{
    const Copy& c = m_copies[clash.copy];
    const QString when = QLocale().toString(c.start.date(), QStringLiteral("ddd dd/MM/yyyy")) + QLatin1Char(' ') +
                         whenOf(c.start, c.end);
    return tr("%1: %2 %3 clashes with %4").arg(clash.schedName, when, c.description, clash.with);
}

QString WeekRepeat::describeMoved(int copy) const
{
    const Copy& c = m_copies[copy];
    const QString when = QLocale().toString(c.copiedStart.date(), QStringLiteral("ddd dd/MM/yyyy")) + QLatin1Char(' ') +
                         whenOf(c.copiedStart, c.copiedEnd);
    QString to = whenOf(c.start, c.end);
    if (c.start.date() != c.copiedStart.date())
        to = QLocale().toString(c.start.date(), QStringLiteral("ddd dd/MM/yyyy")) + QLatin1Char(' ') + to;
    return tr("%1: %2 %3 falls when the clocks go forward: moved to %4")
        .arg(c.schedules.join(QStringLiteral(", ")), when, c.description, to);
}

// Inside the writing's transaction, on a server: the copies' schedules are locked against
// other desks' saves, and what stands there now is looked at again. On the file, nothing:
// one program holds it.
void WeekRepeat::checkNoNewClashes(const QSet<int>& skip) const
{
    if (m_scheds.isEmpty() || !Database::onServer(m_dataFolder))
        return;
    QStringList keys;
    for (const QString& s : m_scheds)
        keys << scheduleLockKey(s);
    lockForTransaction(m_dataFolder, keys);
    QList<StoredVisit> fresh;
    for (const StoredVisit& v : storedVisitsOverlapping(m_dataFolder, m_scheds, m_from, m_to)) {
        if (m_seen.contains(v.id))
            continue;
        for (int i = 0; i < m_copies.size(); ++i) {
            const Copy& c = m_copies[i];
            if (!skip.contains(i) && c.schedules.contains(v.schedName) && overlaps(c.start, c.end, v.start, v.end)) {
                fresh << v;
                break;
            }
        }
    }
    if (!fresh.isEmpty())
        throw ClashAppeared(fresh);
}

bool WeekRepeat::write(const QSet<int>& skip, const std::function<bool(int, int)>& progress)
{
    m_written.clear();
    const QSqlDatabase db = Database::connection(m_dataFolder);
    QSqlQuery& appt = Database::statement(
        db, QStringLiteral("INSERT INTO GroupAppt (ApptID, StartDate, StartTime, EndDate, EndTime, Description, "
                           "AlarmEnabled, AlarmAdvance) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery& link = Database::statement(db, QStringLiteral("INSERT INTO GroupLink (SchedName, ApptID) VALUES (?, ?)"));
    QSqlQuery& client = Database::statement(
        db, QStringLiteral("INSERT INTO appointment (ApptID, ClientID, ClientName, EmployeeID) VALUES (?, ?, ?, ?)"));
    const int total = int(m_copies.size() - skip.size());
    QSet<QString> used;
    QStringList written;
    // Every copy's identifier is made for the moment the writing began, each with letters
    // of its own; the clock and the zone are read once, not ten thousand times.
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    QRandomGenerator seeds(quint32(now.toMSecsSinceEpoch()) ^ QRandomGenerator::global()->generate());
    Transaction transaction(m_dataFolder);
    checkNoNewClashes(skip);
    int done = 0;
    for (int i = 0; i < m_copies.size(); ++i) {
        if (skip.contains(i))
            continue;
        if (progress && done % 100 == 0 && !progress(done, total))
            return false;
        const Copy& c = m_copies[i];
        QString id;
        do
            id = makeApptId(now, seeds.generate64(), locale);
        while (used.contains(id));
        used.insert(id);
        const QVariantList values{id,
                                  Dataset::toStorage(c.start.date()),
                                  Dataset::toStorage(c.start.time()),
                                  Dataset::toStorage(c.end.date()),
                                  Dataset::toStorage(c.end.time()),
                                  c.description,
                                  Dataset::toStorage(c.alarmEnabled),
                                  c.alarmAdvance};
        for (int v = 0; v < values.size(); ++v)
            appt.bindValue(v, values[v]);
        run(db, appt);
        for (const QString& s : c.schedules) {
            link.bindValue(0, s);
            link.bindValue(1, id);
            run(db, link);
        }
        client.bindValue(0, id);
        client.bindValue(1, c.clientId);
        client.bindValue(2, c.clientName.left(kClientNameSize));
        client.bindValue(3, c.employeeId);
        run(db, client);
        written << id;
        ++done;
    }
    if (progress && !progress(done, total))
        return false;
    QStringList names;
    for (int i = 0; i < m_copies.size(); ++i)
        if (!skip.contains(i))
            names << m_copies[i].schedules;
    tellOtherDesks(m_dataFolder, names);
    transaction.commit();
    m_written = written;
    return true;
}

} // namespace rw::sched
