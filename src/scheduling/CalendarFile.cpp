/*
 * Builds an iCalendar file of one schedule's visits. CalendarVisits reads the visits that start in
 * a date range into CalendarVisit values, calendarText turns them into VCALENDAR text with
 * libical, and saveCalendarFile writes that text to disk. Times are taken as local times of one
 * zone. That zone is written out as a VTIMEZONE spanning the range and every visit, and each
 * event's start and end refer to it by its identifier. The stamp passed to calendarText becomes
 * every event's DTSTAMP, in UTC.
 */
#include "scheduling/CalendarFile.h"

#include "database/DbError.h"
#include "database/Query.h"

#include <QSaveFile>
#include <QScopeGuard>

#include <libical/ical.h>

#include <algorithm>

namespace rw::sched {

namespace {
// The visits that start in the range (read through the start-date index), those on the
// schedule (each looked up by the link's key), each one's "appointment.DB" row for the
// client, and the client's address. Reading the range first keeps the work to the days
// asked for, however many years of visits the schedule holds.
const char* kVisits = R"(Select GroupAppt.ApptID, GroupAppt.StartDate, GroupAppt.StartTime, GroupAppt.EndDate,
       GroupAppt.EndTime, GroupAppt.Description, GroupAppt.AlarmEnabled, GroupAppt.AlarmAdvance,
       appointment.ClientID, customer.Address1, customer.Address2, customer.Address3, customer.County,
       customer.Postcode
  From GroupAppt Cross Join GroupLink
  Left Join appointment On appointment.ApptID = GroupAppt.ApptID
  Left Join customer On customer.BusinessUnique = appointment.ClientID And appointment.ClientID <> 0
  Where (GroupLink.SchedName = :SchedName) And (GroupLink.ApptID = GroupAppt.ApptID)
    And (GroupAppt.StartDate >= :D1) And (GroupAppt.StartDate <= :D2)
  Order By GroupAppt.StartDate, GroupAppt.StartTime, GroupAppt.ApptID)";

QByteArray utf8(const QString& text) { return text.toUtf8(); }

// Copies the date and time fields as they stand, with no zone, giving a floating date-time; a zone
// is attached only where the caller adds one.
icaltimetype localTime(const QDateTime& t)
{
    icaltimetype out = icaltime_null_time();
    out.year = t.date().year();
    out.month = t.date().month();
    out.day = t.date().day();
    out.hour = t.time().hour();
    out.minute = t.time().minute();
    out.second = t.time().second();
    out.is_date = 0;
    return out;
}

icaltimetype utcTime(const QDateTime& t)
{
    // Converted to UTC first so the fields hold UTC clock values, then marked with the UTC zone so
    // they are written as UTC.
    icaltimetype out = localTime(t.toUTC());
    out.zone = icaltimezone_get_utc_timezone();
    return out;
}

// A local time of the calendar's zone: the time as the schedules hold it, with the zone's
// identifier.
icalproperty* zoned(icalproperty* property, const QByteArray& tzid)
{
    icalproperty_add_parameter(property, icalparameter_new_tzid(tzid.constData()));
    return property;
}

// One onset of an offset: from `from` seconds east of UTC to `to`, at `atUtc`.
icalcomponent* observance(bool daylight, const QDateTime& atUtc, int from, int to, const QString& abbreviation)
{
    icalcomponent* c = icalcomponent_new(daylight ? ICAL_XDAYLIGHT_COMPONENT : ICAL_XSTANDARD_COMPONENT);
    // The onset is given in the local time that was in force before it.
    icalcomponent_add_property(c, icalproperty_new_dtstart(localTime(atUtc.toOffsetFromUtc(from))));
    // Offsets are in seconds east of UTC, as QTimeZone gives them.
    icalcomponent_add_property(c, icalproperty_new_tzoffsetfrom(from));
    icalcomponent_add_property(c, icalproperty_new_tzoffsetto(to));
    if (!abbreviation.isEmpty())
        icalcomponent_add_property(c, icalproperty_new_tzname(utf8(abbreviation).constData()));
    return c;
}

// The zone's offsets over [from, to]: the onset in force at `from` and every one after it
// up to `to`. A zone that never changes has one standard observance.
icalcomponent* timeZone(const QTimeZone& zone, const QByteArray& tzid, const QDateTime& from, const QDateTime& to)
{
    icalcomponent* tz = icalcomponent_new(ICAL_VTIMEZONE_COMPONENT);
    icalcomponent_add_property(tz, icalproperty_new_tzid(tzid.constData()));
    QList<QTimeZone::OffsetData> onsets;
    if (zone.hasTransitions()) {
        // The last transition before the range is the one still in force at its start; without it,
        // the first part of the range would have no observance.
        const QTimeZone::OffsetData before = zone.previousTransition(from);
        if (before.atUtc.isValid())
            onsets << before;
        onsets << zone.transitions(from, to);
    }
    // A zone with no transitions, or none found, gets one standard observance at local midnight of
    // the date written here. Subtracting the offset from that UTC instant and showing it at the
    // offset again gives 00:00: with an offset of 3600, the instant is 23:00 UTC the day before.
    if (onsets.isEmpty()) {
        const int offset = zone.offsetFromUtc(from);
        icalcomponent_add_component(
            tz, observance(false, QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC).addSecs(-offset), offset, offset,
                           zone.abbreviation(from)));
        return tz;
    }
    for (const QTimeZone::OffsetData& onset : std::as_const(onsets)) {
        const QTimeZone::OffsetData earlier = zone.previousTransition(onset.atUtc);
        // The offset before each onset is the previous transition's; the earliest known transition
        // has none, so its own offset is used for both.
        const int fromOffset = earlier.atUtc.isValid() ? earlier.offsetFromUtc : onset.offsetFromUtc;
        // An onset counts as daylight time when it carries a daylight offset, else as standard
        // time.
        icalcomponent_add_component(tz, observance(onset.daylightTimeOffset != 0, onset.atUtc, fromOffset,
                                                   onset.offsetFromUtc, onset.abbreviation));
    }
    return tz;
}

QString address(const QStringList& parts)
{
    // Parts are trimmed and blank ones dropped, so {"A ", " ", "B"} becomes "A, B" with no empty
    // separators.
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(QStringLiteral(", "));
}
} // namespace

CalendarVisits::CalendarVisits(QObject* parent) : QObject(parent)
{
    // The query is a child of this object and its statement is set once; read() only sets the
    // folder and parameters.
    m_visitsQuery = new rw::Query(this);
    m_visitsQuery->setObjectName(QStringLiteral("CalendarVisitsQuery"));
    m_visitsQuery->setSql(QString::fromLatin1(kVisits));
}

QList<CalendarVisit> CalendarVisits::read(const QString& dataFolder, const QString& schedName, const QDate& first,
                                          const QDate& last)
{
    rw::Query* q = m_visitsQuery;
    q->setDatabaseName(dataFolder);
    q->setParam(QStringLiteral("SchedName"), schedName);
    q->setParam(QStringLiteral("D1"), first);
    q->setParam(QStringLiteral("D2"), last);
    q->open();
    // Closes the query however the reading ends, a throw from a field read included.
    auto closeQuery = qScopeGuard([q] { q->close(); });
    QList<CalendarVisit> visits;
    for (q->first(); !q->eof(); q->next()) {
        CalendarVisit v;
        v.id = q->field(QStringLiteral("ApptID")).asString();
        v.start = QDateTime(q->field(QStringLiteral("StartDate")).asDate(), q->field(QStringLiteral("StartTime")).asTime());
        v.end = QDateTime(q->field(QStringLiteral("EndDate")).asDate(), q->field(QStringLiteral("EndTime")).asTime());
        v.summary = q->field(QStringLiteral("Description")).asString();
        // Only visits with a client get a location; otherwise the left join leaves the address
        // fields empty.
        if (q->field(QStringLiteral("ClientID")).asInteger() != 0)
            v.location = address({q->field(QStringLiteral("Address1")).asString(),
                                  q->field(QStringLiteral("Address2")).asString(),
                                  q->field(QStringLiteral("Address3")).asString(),
                                  q->field(QStringLiteral("County")).asString(),
                                  q->field(QStringLiteral("Postcode")).asString()});
        v.alarm = q->field(QStringLiteral("AlarmEnabled")).asBoolean();
        // A negative advance is read as 0, so the alarm fires at the start.
        v.alarmMinutes = std::max(0, q->field(QStringLiteral("AlarmAdvance")).asInteger());
        visits << v;
    }
    return visits;
}

QByteArray calendarText(const QList<CalendarVisit>& visits, const QTimeZone& zone, const QDate& first,
                        const QDate& last, const QDateTime& stamp, const QString& name)
{
    // An invalid zone falls back to UTC, so the VTIMEZONE and every TZID still name a real zone.
    const QTimeZone tz = zone.isValid() ? zone : QTimeZone::utc();
    const QByteArray tzid = tz.id();
    // The zone is described from the first day shown (or the first visit) to the last.
    QDateTime from(first, QTime(0, 0), tz);
    QDateTime to(last.addDays(1), QTime(0, 0), tz);
    // A visit on the last day that ends after midnight pushes `to` past the range, so its end is
    // still covered by an observance.
    for (const CalendarVisit& v : visits) {
        from = std::min(from, QDateTime(v.start.date(), v.start.time(), tz));
        to = std::max(to, QDateTime(v.end.date(), v.end.time(), tz));
    }

    icalcomponent* calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    // The whole tree is freed when this returns or throws, because libical frees child components
    // with their parent.
    auto freeCalendar = qScopeGuard([calendar] { icalcomponent_free(calendar); });
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar, icalproperty_new_prodid("-//Rotawell//Rota calendar//EN"));
    icalcomponent_add_property(calendar, icalproperty_new_calscale("GREGORIAN"));
    if (!name.isEmpty()) {
        icalcomponent_add_property(calendar, icalproperty_new_name(utf8(name).constData()));
        // The name most calendar programs read.
        icalproperty* calName = icalproperty_new_x(utf8(name).constData());
        icalproperty_set_x_name(calName, "X-WR-CALNAME");
        icalcomponent_add_property(calendar, calName);
    }
    // The VTIMEZONE comes before the events that refer to its identifier.
    icalcomponent_add_component(calendar, timeZone(tz, tzid, from.toUTC(), to.toUTC()));

    const icaltimetype made = utcTime(stamp);
    for (const CalendarVisit& v : visits) {
        icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_add_property(event, icalproperty_new_uid(utf8(v.id).constData()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(made));
        // Start and end keep the schedule's clock times and name the zone by TZID, instead of
        // being converted to UTC.
        icalcomponent_add_property(event, zoned(icalproperty_new_dtstart(localTime(v.start)), tzid));
        icalcomponent_add_property(event, zoned(icalproperty_new_dtend(localTime(v.end)), tzid));
        if (!v.summary.isEmpty())
            icalcomponent_add_property(event, icalproperty_new_summary(utf8(v.summary).constData()));
        if (!v.location.isEmpty())
            icalcomponent_add_property(event, icalproperty_new_location(utf8(v.location).constData()));
        if (v.alarm) {
            icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
            icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
            // The trigger is in seconds before the start: 15 minutes gives -900.
            icalcomponent_add_property(alarm, icalproperty_new_trigger(icaltriggertype_from_int(-60 * v.alarmMinutes)));
            icalcomponent_add_property(alarm, icalproperty_new_description(
                                                  utf8(v.summary.isEmpty() ? QStringLiteral("Visit") : v.summary).constData()));
            icalcomponent_add_component(event, alarm);
        }
        icalcomponent_add_component(calendar, event);
    }
    // The _r variant returns a buffer the caller owns; it is copied into the QByteArray before
    // being freed.
    char* text = icalcomponent_as_ical_string_r(calendar);
    const QByteArray out(text);
    icalmemory_free_buffer(text);
    return out;
}

bool saveCalendarFile(const QString& path, const QByteArray& text, QString* error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure at
    // any step leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Visits name clients and their addresses: a file other accounts could read is not written.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = QObject::tr("it could not be made readable by this account alone (%1)").arg(file.errorString());
        // cancelWriting makes sure nothing replaces the file at the path.
        file.cancelWriting();
        return false;
    }
    // A short write counts as a failure, and in that case commit is not tried.
    if (file.write(text) != text.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace rw::sched
