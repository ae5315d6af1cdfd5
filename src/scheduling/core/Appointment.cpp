/*
 * Holds one appointment's period, text, reminder and schedule names, and reports every change to
 * its ScheduleManager. A change of period or schedule also asks the manager to connect the
 * appointment to the schedules that show it, and does so later while the manager is loading. Any
 * change made outside loading marks the appointment modified. It is posted at once, or once only
 * at endChange inside a bracket. makeApptId builds identifiers from a day number plus five random
 * letters.
 */
#include "scheduling/core/Appointment.h"

#include "scheduling/core/ScheduleManager.h"

#include <QDateTime>
#include <QLocale>
#include <QRandomGenerator>

#include <chrono>

namespace rw::sched {

Appointment::Appointment(ScheduleManager* manager, const QString& id) : m_manager(manager), m_id(id)
{
    // A new appointment lasts from now for one minute, today.
    const QDateTime at = manager->now();
    const QTime now = at.time();
    m_startDate = m_endDate = at.date();
    // Milliseconds are dropped, so a new appointment starts on a whole second.
    m_startTime = QTime(now.hour(), now.minute(), now.second());
    m_endTime = m_startTime.addSecs(60);
    // addSecs wraps past midnight. A start of 23:59:30 would give an end of 00:00:30, which is
    // earlier than the start, so the end is held at 23:59:59.
    if (m_endTime < m_startTime)
        m_endTime = QTime(23, 59, 59);
}

void Appointment::setPeriod(const QDate& startDate, const QTime& startTime, const QDate& endDate, const QTime& endTime)
{
    QTime end = endTime.isValid() ? endTime : QTime(0, 0);
    const QTime start = startTime.isValid() ? startTime : QTime(0, 0);
    // An end at midnight is the end of the end date.
    if (end <= QTime(0, 0, 0, 999))
        end = QTime(23, 59, 59);
    if (!startDate.isValid() || !endDate.isValid() || endDate < startDate)
        throw ScheduleError(QStringLiteral("Invalid start and end dates"));
    // Checks run before any field is assigned, so a refused period leaves all four fields as they
    // were.
    if (startDate == endDate && !(start < end))
        throw ScheduleError(QStringLiteral("Invalid start and end times"));
    m_startDate = startDate;
    m_startTime = start;
    m_endDate = endDate;
    m_endTime = end;
    changed(true);
}

void Appointment::setDescription(const QString& text)
{
    if (text == m_description)
        return;
    m_description = text;
    changed(false);
}

void Appointment::setAlarmEnabled(bool on)
{
    if (on == m_alarmEnabled)
        return;
    m_alarmEnabled = on;
    changed(false);
}

void Appointment::setAlarmAdvance(int minutes)
{
    // Negative values are clamped before the comparison. Setting -5 when the advance is already 0
    // therefore reports no change.
    minutes = qMax(0, minutes);
    if (minutes == m_alarmAdvance)
        return;
    m_alarmAdvance = minutes;
    changed(false);
}

void Appointment::addScheduleName(const QString& name)
{
    if (m_scheduleNames.contains(name))
        return;
    m_scheduleNames.append(name);
    changed(true);
}

void Appointment::removeScheduleName(const QString& name)
{
    if (!m_scheduleNames.removeOne(name))
        return;
    changed(true);
}

void Appointment::replaceScheduleNames(const QStringList& names)
{
    // Duplicates are dropped while the first order is kept, so [A, B, A] becomes [A, B]. A change
    // is reported even when the result equals the old list.
    QStringList distinct;
    for (const QString& n : names)
        if (!distinct.contains(n))
            distinct.append(n);
    m_scheduleNames = distinct;
    changed(true);
}

ApptState Appointment::state() const
{
    return {m_startDate,   m_startTime,     m_endDate,       m_endTime,   m_description, m_alarmEnabled,
            m_alarmAdvance, m_scheduleNames, m_persistent, m_modified, m_inChange};
}

void Appointment::endChange()
{
    m_inChange = false;
    // Posting only happens here if something inside the bracket set the modified flag.
    m_manager->postAppointmentIfModified(this);
}

void Appointment::changed(bool scheduleOrPeriod)
{
    if (scheduleOrPeriod) {
        if (m_manager->loading())
            m_manager->connectLater(this);
        else
            m_manager->connectAppt(this);
    }
    // What the manager loads from the tables is not a change of the user's.
    if (!m_manager->loading()) {
        m_modified = true;
        if (!m_inChange)
            m_manager->postAppointmentIfModified(this);
    }
    // The manager hears of every change, including changes made while loading, which neither mark
    // the appointment nor post it.
    m_manager->apptChanged();
}

QString makeApptId(const QDateTime& at, quint64 seed, const QLocale& locale)
{
    // Gives days since 30 December 1899, with the time as a fraction. For example, 31 December
    // 1899 at noon gives 1.5, which a locale using a comma as its decimal point writes as "1,5".
    const double day = double(QDate(1899, 12, 30).daysTo(at.date())) + at.time().msecsSinceStartOfDay() / 86400000.0;
    QString number = QString::number(day, 'g', 15);
    number.replace(QLatin1Char('.'), locale.decimalPoint());
    QRandomGenerator letters(seed);
    for (int i = 0; i < 5; ++i)
        number += QLatin1Char(char('A' + letters.bounded(25))); // A to Y: Z never
    return number;
}

QString makeApptId()
{
    // Seeded afresh each time, from a clock fine enough that two identifiers made in the
    // same millisecond still get different letters.
    const quint64 seed = quint64(std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
                         quint64(QDateTime::currentMSecsSinceEpoch()) << 20;
    return makeApptId(QDateTime::currentDateTime(), seed, QLocale());
}

} // namespace rw::sched
