#pragma once
// Repeating a week: the visits of some carers' schedules in one week (Sunday to
// Saturday, as the week view shows it) copied to each of the following weeks, each copy
// a new appointment with its own identifier, its schedules and its "appointment.DB" row.
// What would clash is known before anything is written, and the writing is one
// transaction: all or nothing.
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace rw::sched {

class WeekRepeat
{
    Q_DECLARE_TR_FUNCTIONS(WeekRepeat)

public:
    static constexpr int kMostWeeks = 52;

    // One visit to be made: a visit of the week moved on by whole weeks.
    struct Copy
    {
        QString sourceId;
        int week = 0; // 1 for the week after the one copied
        QDateTime start;
        QDateTime end;
        QString description;
        bool alarmEnabled = false;
        int alarmAdvance = 0;
        QStringList schedules;
        // The client's row of the visit copied: client, its name as stored, employee.
        qint64 clientId = 0;
        QString clientName;
        qint64 employeeId = 0;
    };
    // A copy that would overlap another visit (stored, or another copy) on a schedule.
    struct Clash
    {
        int copy = 0; // index in copies()
        QString schedName;
        QString with; // the other visit, as the user knows it
    };

    // The week from its Sunday that holds the date.
    static QDate weekStartOf(const QDate& date);
    // The statements that read the week: its visits on a number of names (the week's
    // first and last day, then the names), and one visit's links (its ApptID twice).
    static QString weekVisitsSql(int names);
    static QString visitLinksSql();

    // Reads the visits on the named schedules that start in the week holding `week`, and
    // what already stands in the following `weeks` weeks. Writes nothing. A number of
    // weeks outside 1 to 52 is refused with ScheduleError; engine failures are DbError.
    WeekRepeat(const QString& dataFolder, const QStringList& names, const QDate& week, int weeks);

    QDate weekStart() const { return m_weekStart; }
    int weeks() const { return m_weeks; }
    int visitCount() const { return m_visits; }
    const QList<Copy>& copies() const { return m_copies; }
    const QList<Clash>& clashes() const { return m_clashes; }
    // "Ann Lee: Sun 19/01/2025 09:00-10:00 Jo Marsh clashes with 09:30-10:30 Al Brook"
    QString describe(const Clash& clash) const;

    // Writes every copy whose index is not in skip, in one transaction. progress(done,
    // total) is asked as the work goes on; when it answers false the work stops, nothing
    // is written, and false is returned. A failure throws DbError with nothing written.
    bool write(const QSet<int>& skip, const std::function<bool(int done, int total)>& progress = {});
    // The identifiers of the appointments the last write made.
    const QStringList& written() const { return m_written; }

private:
    void readWeek(const QStringList& names);
    void findClashes();

    QString m_dataFolder;
    QDate m_weekStart;
    int m_weeks;
    int m_visits = 0;
    QList<Copy> m_copies;
    QList<Clash> m_clashes;
    QStringList m_written;
};

} // namespace rw::sched
