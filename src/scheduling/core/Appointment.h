#pragma once
// An appointment on one or more employee schedules: its identifier, its period (set
// only through setPeriod, which keeps it valid), its text and reminder, and the ordered
// list of schedule names that show it. Changes mark it modified (not while its manager
// loads it from the tables) and are handed to the manager, which posts them at once, or
// once at the end of a change bracket.
#include <QDate>
#include <QObject>
#include <QStringList>
#include <QTime>
#include <stdexcept>

namespace rw::sched {

class ScheduleManager;
class Schedule;

// A refusal of the scheduling core (a period that breaks the rule, an identifier already
// loaded): its text is the message the user sees.
class ScheduleError : public std::runtime_error
{
public:
    explicit ScheduleError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Everything of an appointment that a change can touch, kept so that a save that failed
// can put the appointment back as it was.
struct ApptState
{
    QDate startDate;
    QTime startTime;
    QDate endDate;
    QTime endTime;
    QString description;
    bool alarmEnabled = false;
    int alarmAdvance = 0;
    QStringList scheduleNames;
    bool persistent = false;
    bool modified = false;
    bool inChange = false;
};

// Component name: TJvTFAppt.
class Appointment : public QObject
{
    Q_OBJECT
public:
    QString id() const { return m_id; }

    QDate startDate() const { return m_startDate; }
    QTime startTime() const { return m_startTime; }
    QDate endDate() const { return m_endDate; }
    QTime endTime() const { return m_endTime; }
    // As the clock on the wall reads: no time zone, so that no change of the clocks
    // moves, lengthens or shortens a visit (and comparing them costs no zone look-up).
    QDateTime start() const { return QDateTime(m_startDate, m_startTime, Qt::UTC); }
    QDateTime end() const { return QDateTime(m_endDate, m_endTime, Qt::UTC); }
    // An end at or just after midnight means the end of the end date; an end date before
    // the start date, or on one date a start not before the end, is refused with
    // ScheduleError and the period stays as it was.
    void setPeriod(const QDate& startDate, const QTime& startTime, const QDate& endDate, const QTime& endTime);

    QString description() const { return m_description; }
    void setDescription(const QString& text);
    bool alarmEnabled() const { return m_alarmEnabled; }
    void setAlarmEnabled(bool on);
    int alarmAdvance() const { return m_alarmAdvance; }
    void setAlarmAdvance(int minutes); // a negative value is stored as 0

    const QStringList& scheduleNames() const { return m_scheduleNames; }
    void addScheduleName(const QString& name);    // a name already there changes nothing
    void removeScheduleName(const QString& name); // a name not there changes nothing
    void replaceScheduleNames(const QStringList& names);
    bool isShared() const { return m_scheduleNames.size() > 1; }

    // While set, the manager keeps the appointment even when no loaded schedule shows it.
    bool persistent() const { return m_persistent; }
    void setPersistent(bool on) { m_persistent = on; }

    bool modified() const { return m_modified; }
    // Changes inside the bracket are posted once, at endChange; brackets do not nest.
    void beginChange() { m_inChange = true; }
    void endChange();
    bool inChange() const { return m_inChange; }

    ScheduleManager* manager() const { return m_manager; }
    ApptState state() const;

private:
    friend class ScheduleManager;
    Appointment(ScheduleManager* manager, const QString& id);
    void changed(bool scheduleOrPeriod);

    ScheduleManager* m_manager;
    QString m_id;
    QDate m_startDate;
    QTime m_startTime;
    QDate m_endDate;
    QTime m_endTime;
    QString m_description;
    bool m_alarmEnabled = false;
    int m_alarmAdvance = 0;
    QStringList m_scheduleNames;
    bool m_persistent = false;
    bool m_modified = false;
    bool m_inChange = false;
    QList<Schedule*> m_shownBy; // the loaded schedules that show it
    QStringList m_indexedNames; // the names the manager finds it under
    bool m_connectPending = false;
};

// A new appointment's identifier: the current date and time as a day number (days since
// 30 December 1899, the time as the fraction) in general number format with at most 15
// significant digits and the locale's decimal separator, followed by five letters drawn
// from A to Y by a generator seeded afresh from the clock.
QString makeApptId();
// The same for a given moment and seed, for tests.
QString makeApptId(const QDateTime& at, quint64 seed, const QLocale& locale);

} // namespace rw::sched
