#pragma once
// Repeating a week: the visits of some carers' schedules in one week (Sunday to
// Saturday, as the week view shows it) copied to each of the following weeks, each copy
// a new appointment with its own identifier, its schedules and its "appointment.DB" row.
// What would clash is known before anything is written, and the writing is one
// transaction: all or nothing. A copy that would start or end at a time the clocks skip
// that day (the night they go forward) is moved to the first minute that exists, and
// listed beside the clashes.
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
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
        // Moved because its start or end falls at a time the clocks skip: the times it
        // would have had. It starts at the first minute that exists and lasts as long
        // as the visit copied.
        bool moved = false;
        QDateTime copiedStart;
        QDateTime copiedEnd;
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
    // The clocks are those of `zone`, the computer's own unless told.
    WeekRepeat(const QString& dataFolder, const QStringList& names, const QDate& week, int weeks,
               const QTimeZone& zone = QTimeZone::systemTimeZone());

    QDate weekStart() const { return m_weekStart; }
    int weeks() const { return m_weeks; }
    int visitCount() const { return m_visits; }
    const QList<Copy>& copies() const { return m_copies; }
    const QList<Clash>& clashes() const { return m_clashes; }
    // "Ann Lee: Sun 19/01/2025 09:00-10:00 Jo Marsh clashes with 09:30-10:30 Al Brook"
    QString describe(const Clash& clash) const;
    // The copies that were moved because the clocks skip their time (indexes in copies()).
    const QList<int>& moved() const { return m_moved; }
    // "Ann Lee: Sun 28/03/2027 01:30-02:30 Jo Marsh falls when the clocks go forward:
    // moved to 02:00-03:00"
    QString describeMoved(int copy) const;

    // Writes every copy whose index is not in skip, in one transaction. progress(done,
    // total) is asked as the work goes on; when it answers false the work stops, nothing
    // is written, and false is returned. A failure throws DbError with nothing written.
    // On a server, a visit another desk saved since the week was read, where a copy would
    // overlap it, throws ClashAppeared with nothing written.
    bool write(const QSet<int>& skip, const std::function<bool(int done, int total)>& progress = {});
    // The identifiers of the appointments the last write made.
    const QStringList& written() const { return m_written; }

private:
    void readWeek(const QStringList& names);
    void moveOutOfSkippedTimes();
    void findClashes();
    void checkNoNewClashes(const QSet<int>& skip) const;

    QString m_dataFolder;
    QDate m_weekStart;
    int m_weeks;
    int m_visits = 0;
    QTimeZone m_zone;
    QList<Copy> m_copies;
    QList<Clash> m_clashes;
    // What stood on the copies' schedules over their span when the week was read.
    QStringList m_scheds;
    QDateTime m_from, m_to;
    QSet<QString> m_seen;
    QList<int> m_moved;
    QStringList m_written;
};

} // namespace rw::sched
