#pragma once
// The week and month views: the appointments of the schedules in scheduleNames around
// displayDate, as lines of text per day, under day names of one letter and a title.
// A day shows as many lines as fit and then "+N more"; a visit that overlaps another on
// the same schedule is marked in red. A visit is selected with the mouse or the
// keyboard (Tab, the arrow keys) and opened with a double click or Enter; "+N more"
// opens its day in the day view.
#include "scheduling/ViewAccessibility.h"
#include "scheduling/core/ScheduleManager.h"

#include <QPointer>
#include <QStaticText>
#include <QWidget>
#include <functional>

namespace rw::sched {

class GlanceView : public QWidget, public VisitList
{
    Q_OBJECT
public:
    enum class Span { Week, Month };
    GlanceView(Span span, ScheduleManager* manager, QWidget* parent = nullptr);
    ~GlanceView() override;

    // A visit was opened (double click, Enter); "+N more" of a day was opened.
    std::function<void(Appointment* appt)> onOpenAppt;
    std::function<void(const QDate& date)> onOpenDay;

    QStringList scheduleNames() const { return m_names; }
    void setScheduleNames(const QStringList& names);
    QDate displayDate() const { return m_displayDate; }
    void setDisplayDate(const QDate& date);
    // Reads the schedules shown again and draws anew.
    void redraw();

    // The dates shown, first to last, and the text lines of one of them.
    QList<QDate> dates() const;
    QStringList linesOf(const QDate& date) const;
    QString title() const;
    // What a visit shown on a date overlaps on its schedules there ("10:00-11:00 Jo
    // Marsh"); empty when nothing.
    QStringList clashesOf(const Appointment* appt, const QDate& date) const;
    // The lines drawn in a day's cell, "+N more" included.
    QStringList shownLinesOf(const QDate& date) const;
    Appointment* selectedAppt() const { return m_selAppt; }

    // The visits drawn, day by day and line by line.
    int visitCount() const override;
    QString visitName(int index) const override;
    QString visitDescription(int index) const override;
    QRect visitRect(int index) const override;
    int selectedVisit() const override;
    void selectVisit(int index) override;
    void openVisit(int index) override;
    quint64 visitsVersion() const override { return m_version; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // One visit of a day, as its line says it.
    struct Entry
    {
        Appointment* appt;
        QString text;
        QStringList clashes;
    };
    // A line drawn in a day's cell: a visit, or "+N more" (no appointment).
    struct Line
    {
        QDate date;
        Appointment* appt = nullptr;
        QRectF rect;
        QStaticText text;
        bool clash = false;
    };
    struct Geometry
    {
        int titleHeight = 0;
        int letterHeight = 0;
        double cellWidth = 0;
        double cellHeight = 0;
        QRectF cell(int index) const;
    };

    QList<Entry> entriesOf(const QDate& date) const;
    Geometry geometry() const;
    // The lines of every day, cut to the cells' size, laid out once per change rather
    // than at every paint.
    const QList<Line>& lines() const;
    int lineAt(const QPoint& pos) const;
    int visitLine(int index) const; // the line of the index-th visit
    void setSelected(Appointment* appt, const QDate& date);
    void openLine(int line);

    Span m_span;
    ScheduleManager* m_manager;
    QStringList m_names;
    QDate m_displayDate = QDate::currentDate();
    mutable QList<Line> m_lines;
    mutable QSize m_linesSize;
    mutable bool m_linesDirty = true;
    mutable quint64 m_version = 1;
    QPointer<Appointment> m_selAppt;
    QDate m_selDate;
};

} // namespace rw::sched
