#pragma once
// The day view's grid as it stands, as a value: its columns (a schedule name on a date)
// and how it draws them. The day printer prints from it, so printing needs no view.
#include <QDate>
#include <QFont>
#include <QList>
#include <QString>
#include <QTime>

namespace rw::sched {

struct DayGrid
{
    // The group header names the schedule and the column header the date, or the
    // other way round.
    enum class Grouping { ByResource, ByDate };
    struct Column
    {
        QString name;
        QDate date;
    };

    QList<Column> columns;
    int granularity = 30; // minutes a row stands for
    QTime gridStart = QTime(0, 0);
    QTime dayStart = QTime(6, 0);
    QTime primeStart = QTime(6, 0), primeEnd = QTime(22, 0);
    Grouping grouping = Grouping::ByResource;
    QFont font;
    double dpi = 96; // the view's, so that sizes print as they show
    int rowHeaderWidth = 64, groupHeight = 20, columnHeight = 30, minColumnWidth = 90;
};

// Prints a day grid on the program's printer: the Reports subsystem's day printer,
// which the Scheduling section's Print uses too.
class DayGridPrinter
{
public:
    virtual ~DayGridPrinter() = default;
    virtual void print(const DayGrid& grid) = 0;
};

// What the Reports section asks of the Scheduling section to print one employee's day.
class ScheduleViews
{
public:
    virtual ~ScheduleViews() = default;
    // Puts the day, week and month views on one schedule name and one date; they stay
    // there, as the user then finds them.
    virtual void showSchedule(const QString& name, const QDate& date) = 0;
    // The day view's grid as it now stands.
    virtual DayGrid dayGrid() const = 0;
};

} // namespace rw::sched
