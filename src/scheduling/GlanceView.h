#pragma once
// The week and month views: the appointments of the schedules in scheduleNames around
// displayDate, as lines of text per day, under day names of one letter and a title.
// Double clicks do nothing.
#include "scheduling/core/ScheduleManager.h"

#include <QStaticText>
#include <QWidget>

namespace rw::sched {

class GlanceView : public QWidget
{
    Q_OBJECT
public:
    enum class Span { Week, Month };
    GlanceView(Span span, ScheduleManager* manager, QWidget* parent = nullptr);
    ~GlanceView() override;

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The lines each day's cell shows, cut to its width and height, laid out once per
    // change rather than at every paint.
    void layOutLines(const QList<QDate>& shown, const QSizeF& cell) const;

    Span m_span;
    ScheduleManager* m_manager;
    QStringList m_names;
    QDate m_displayDate = QDate::currentDate();
    mutable QList<QList<QStaticText>> m_cellLines;
    mutable QSizeF m_linesCell;
    mutable bool m_linesDirty = true;
};

} // namespace rw::sched
