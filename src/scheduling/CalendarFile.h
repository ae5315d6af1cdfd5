#pragma once
// A carer's visits as an iCalendar file (RFC 5545) that phone and desktop calendars
// import: one VEVENT per visit, its UID the appointment's identifier with the agency's
// own random part (see CalendarHistory), its times the agency's local times under a
// VTIMEZONE of the computer's time zone, its SUMMARY the visit's text (the client's name
// or the comment) and its LOCATION the client's address; a reminder set on the visit
// becomes a VALARM. The calendar is built and written out by libical, which folds the
// lines and escapes the texts as the RFC says.
// No widgets here.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>

namespace rw {
class Query;
}

namespace rw::sched {

struct CalendarVisit
{
    QString id;
    // Local wall times, as the schedules hold them: kept without a zone, so that a time
    // the clocks skip is still the time written down.
    QDateTime start;
    QDateTime end;
    QString summary;
    QString location;
    bool alarm = false;
    int alarmMinutes = 0;
    // As the file sends it: its UID (the identifier when empty), SEQUENCE, LAST-MODIFIED
    // (none when not valid), and whether it goes as cancelled.
    QString uid;
    int sequence = 0;
    QDateTime modified;
    bool cancelled = false;
};

// The visits of one schedule that start on a day from `first` to `last`, in order of
// start, with the client's address for client visits.
class CalendarVisits : public QObject
{
    Q_OBJECT
public:
    explicit CalendarVisits(QObject* parent = nullptr);
    rw::Query* visitsQuery() const { return m_visitsQuery; }
    // Throws DbError.
    QList<CalendarVisit> read(const QString& dataFolder, const QString& schedName, const QDate& first,
                              const QDate& last);

private:
    rw::Query* m_visitsQuery;
};

// What the calendar files saved from a data folder sent, kept beside the data file in
// "calendar-files.json" (its owner's only: it holds clients' names). It holds a random
// part made once, which makes the visits' UIDs unique beyond this agency, and for each
// employee each visit sent: its SEQUENCE, when it last changed, and what was sent. A visit
// changed since goes with a higher SEQUENCE and a later LAST-MODIFIED, so that a calendar
// program updates its event instead of adding a second; one sent before in the days of a
// new file and no longer among its visits (deleted, moved away, or taken off the
// employee) goes as cancelled.
class CalendarHistory
{
public:
    explicit CalendarHistory(const QString& dataFolder);
    QString path() const { return m_path; }
    // Reads the record; when there is none yet, an empty one with a new random part. False
    // with the reason when the file is there but is not such a record.
    bool load(QString* error);
    // Gives each visit of `employee` its UID, SEQUENCE and LAST-MODIFIED (`now` for what is
    // new or changed), and appends as cancelled the visits sent before that started from
    // `first` to `last` and are not among them. Returns how many were appended.
    int stamp(const QString& employee, QList<CalendarVisit>* visits, const QDate& first, const QDate& last,
              const QDateTime& now);
    // Writes the record whole or not at all.
    bool save(QString* error) const;

private:
    QString m_path;
    QString m_uidPart;
    QJsonObject m_employees;
};

// The calendar's text. The VTIMEZONE describes `zone` over the visits and the days from
// `first` to `last`, so that a calendar without visits is still a valid one. `stamp` is
// the moment the file is made (DTSTAMP); `name` names the calendar for the programs that
// show one.
QByteArray calendarText(const QList<CalendarVisit>& visits, const QTimeZone& zone, const QDate& first,
                        const QDate& last, const QDateTime& stamp, const QString& name);

// Writes the file whole or not at all (an existing one is replaced only once the new
// one is complete), readable by its owner only: it holds clients' addresses. False, with
// the reason in *error, when it cannot be written.
bool saveCalendarFile(const QString& path, const QByteArray& text, QString* error);

} // namespace rw::sched
