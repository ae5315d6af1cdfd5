#pragma once
// The day view: a grid of time rows under one column per schedule and date, in which
// appointments are shown, selected, made, moved, resized, shared and edited.
//  - The linear template shows one schedule (linearName) over linearDayCount dates from
//    linearStartDate; the comparative template shows the compNames schedules on compDate.
//  - Rows start at gridStartTime and are granularity minutes apart (a divisor of 60).
//  - A cell range is selected with the mouse or the arrow keys; an appointment by
//    clicking it, or from the keyboard: the arrow keys select the visit under the cell
//    they move to, Tab and Shift+Tab go from visit to visit, Enter opens the selected
//    one (or makes a new one on selected cells). Dragging an appointment moves it (to another time, date or schedule);
//    dragging its top or bottom handle resizes it; dragging with Ctrl held shares it with
//    the schedule it is dropped on. F2 edits its text in place; typing over selected
//    cells with no appointment selected makes a new one there and edits its text.
//  - Every change goes to the schedule manager at once; one that puts a visit where it
//    overlaps another is first put to the user (onConfirmPlace).
#include "scheduling/ViewAccessibility.h"
#include "scheduling/core/DayGrid.h"
#include "scheduling/core/ScheduleManager.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QTime>
#include <functional>
#include <optional>

class QLineEdit;

namespace rw::sched {

// Component name: TJvTFDays.
class DayView : public QAbstractScrollArea, public VisitList
{
    Q_OBJECT
public:
    enum class Template { Linear, Comparative };
    enum class Grouping { ByResource, ByDate };

    explicit DayView(ScheduleManager* manager, QWidget* parent = nullptr);
    ~DayView() override;

    // Events. Each runs at once, on this thread; a failure reaches the caller's caller.
    std::function<void(const QDate& date)> onDateChanging; // before the current date changes
    std::function<void(const QDate& date)> onDateChanged;
    std::function<void(int minutes)> onGranularityChanged;
    std::function<void()> onDoubleClick;
    std::function<void()> onOpenAppt; // Enter with an appointment selected
    // Whether the appointment may be put on these schedules over this period, asked
    // before a move, a resize, a share or a typed visit is kept: false leaves it as it
    // was. Unset: always.
    std::function<bool(const Appointment* appt, const QStringList& schedNames, const QDateTime& start,
                       const QDateTime& end)>
        onConfirmPlace;
    // A change made here was refused at save because another desk saved a visit it
    // overlaps (the appointment's identifier): nothing was written. Unset: the refusal is
    // shown as any failure is.
    std::function<void(const QString& apptId)> onClashAppeared;

    // The template.
    Template activeTemplate() const { return m_template; }
    void setActiveTemplate(Template t);
    QString linearName() const { return m_linearName; }
    void setLinearName(const QString& name);
    int linearDayCount() const { return m_linearDayCount; }
    void setLinearDayCount(int days);
    QDate linearStartDate() const { return m_linearStartDate; }
    void setLinearStartDate(const QDate& date);
    QStringList compNames() const { return m_compNames; }
    void setCompNames(const QStringList& names);
    QDate compDate() const { return m_compDate; }
    void setCompDate(const QDate& date);
    Grouping grouping() const { return m_grouping; }
    void setGrouping(Grouping g);
    // The template's current date: linearStartDate or compDate. Moving it to another day
    // runs onDateChanging first and onDateChanged after; the same day changes nothing.
    QDate currentDate() const;
    void setCurrentDate(const QDate& date);
    void prevDate() { setCurrentDate(currentDate().addDays(-1)); }
    void nextDate() { setCurrentDate(currentDate().addDays(1)); }

    // Rows. The increment is a divisor of 60 from 1 to 60: below 1 is 1, above 60 is 60,
    // anything else is lowered to the next divisor.
    int granularity() const { return m_granularity; }
    void setGranularity(int minutes);
    QTime gridStartTime() const { return m_gridStart; }
    void setGridStartTime(const QTime& t);
    QTime dayStart() const { return m_dayStart; } // start of the day's time blocks
    void setDayStart(const QTime& t);
    QTime primeTimeStart() const { return m_primeStart; }
    QTime primeTimeEnd() const { return m_primeEnd; }
    void setPrimeTime(const QTime& start, const QTime& end);
    int rowCount() const;
    QTime rowStartTime(int row) const; // capped at 23:59:59.999
    QTime rowEndTime(int row) const;   // one increment later less one second
    // Scrolls so that this time of day is at the top (as soon as the view has its size).
    void scrollToTime(const QTime& t);
    QTime topTime() const; // the time of day at the top of the visible rows

    // Columns.
    int colCount() const { return int(m_cols.size()); }
    // The grid as it stands, for printing.
    DayGrid grid() const;
    QString colSchedName(int col) const;
    QDate colSchedDate(int col) const;
    // The loaded schedule a column shows (null without one).
    const Schedule* colSchedule(int col) const;

    // Selection.
    bool hasSelection() const;
    int selStartCol() const { return qMin(m_selAnchor.x(), m_selEnd.x()); }
    int selEndCol() const { return qMax(m_selAnchor.x(), m_selEnd.x()); }
    int selStartRow() const { return qMin(m_selAnchor.y(), m_selEnd.y()); }
    int selEndRow() const { return qMax(m_selAnchor.y(), m_selEnd.y()); }
    void setSelection(int col1, int row1, int col2, int row2);
    void clearSelection();
    Appointment* selAppt() const { return m_selAppt; }
    // Whether a visit's text is being typed in place.
    bool editingInPlace() const { return !m_editing.isNull(); }
    void setSelAppt(Appointment* appt);

    // The rectangles the appointments are drawn in (viewport coordinates), for tests and
    // hints; side by side where they overlap.
    QList<std::pair<Appointment*, QRect>> apptRects() const;
    // What an appointment in a column clashes with on that column's schedule (empty when
    // nothing overlaps it there).
    QStringList clashesOf(const Appointment* appt, int col) const;
    // The texts drawn in an appointment's box in a column, first line first.
    QStringList shownTextOf(const Appointment* appt, int col) const;
    // The hint shown over a point of the viewport (empty over nothing).
    QString hintAt(const QPoint& pos) const;
    // Where a cell is drawn (viewport coordinates).
    QRect cellRect(int col, int row) const;

    // The visits shown, column by column and in order of start within a column: one
    // entry for each column an appointment shows in.
    int visitCount() const override;
    QString visitName(int index) const override;
    QString visitDescription(int index) const override;
    QRect visitRect(int index) const override;
    int selectedVisit() const override;
    void selectVisit(int index) override;
    void openVisit(int index) override;
    quint64 visitsVersion() const override { return m_visitsVersion; }

    // Draws the whole grid (headers, rows and appointments) onto a painter, at the given
    // size: the view on screen and the printed day share it.
    void render(QPainter& p, const QSize& size) const;

    // The sizes the view draws with, in its own pixels, for the printed day to copy.
    int rowHdrWidth() const;
    int groupHdrHeight() const;
    int colHdrHeight() const;
    int minColWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Column
    {
        QString name;
        QDate date;
    };
    struct Placed
    {
        Appointment* appt;
        int col;
        QRectF rect; // in grid coordinates: x from the column's left, y from row 0
        // Made once per layout, not at every paint; shaped when first drawn. The first
        // line (times, or the text alone when the box has room for one line) is cut to its
        // width when first needed (timesOf); until then it is whole in firstLine.
        mutable QStaticText times;
        QStaticText text;
        mutable QString firstLine;
        int firstLineWidth = 0;
        // The other visits on this schedule that overlap it ("10:00-11:00 Jo Marsh").
        QStringList clashes;
        // The box as last drawn when not selected: a repaint (scrolling, the selection
        // moving) copies it instead of drawing its texts again. It is kept from the
        // second drawing on: a box drawn once (a new day's) is drawn straight.
        mutable QPixmap image;
        mutable bool drawn = false;
    };
    enum class Drag { None, Selecting, Moving, SizingStart, SizingEnd };

    void rebuildColumns();
    void paintAppt(QPainter& p, const Placed& pl, const QRectF& r, bool selected) const;
    Placed place(Appointment* appt, int col, const QRectF& rect) const;
    const QStaticText& timesOf(const Placed& p) const;
    void relayout();
    void layOut() const;
    const QList<Placed>& placed() const;
    void updateScrollBars();
    int rowHeight() const;
    int colWidth() const;
    int headerHeight() const;
    int rowHeaderWidth() const { return 64; }
    double yOf(const QTime& t) const;
    QTime timeAt(double y) const;
    int colAt(int x) const;   // viewport x; -1 outside
    int rowAt(int y) const;   // viewport y; -1 outside
    QPoint origin() const;    // where grid (0, 0) is drawn in the viewport
    const Placed* placedAt(const QPoint& pos) const;
    void paintGrid(QPainter& p, const QPoint& origin, const QRect& clip) const;
    void paintHeaders(QPainter& p, const QPoint& origin, const QSize& area) const;
    void drop(const QPoint& pos, bool share);
    void resizeTo(const QPoint& pos, bool startEdge);
    void startEditing(Appointment* appt, const QString& first, bool isNew);
    void finishEditing(bool keep);
    void report(const std::exception& e) const;
    bool placeAccepted(const Appointment* appt, const QStringList& names, const QDateTime& start,
                       const QDateTime& end) const;
    Appointment* visitAtCell(int col, int row) const;
    void applyPendingScroll();

    ScheduleManager* m_manager;
    Template m_template = Template::Linear;
    Grouping m_grouping = Grouping::ByResource;
    QString m_linearName;
    int m_linearDayCount = 1;
    QDate m_linearStartDate = QDate::currentDate();
    QStringList m_compNames;
    QDate m_compDate = QDate::currentDate();
    int m_granularity = 30;
    QTime m_gridStart = QTime(0, 0);
    QTime m_dayStart = QTime(6, 0);
    QTime m_primeStart = QTime(6, 0);
    QTime m_primeEnd = QTime(22, 0);

    QList<Column> m_cols;
    mutable QList<Placed> m_placed;
    mutable bool m_layoutDirty = true;
    QPoint m_selAnchor{-1, -1};
    QPoint m_selEnd{-1, -1};
    QPointer<Appointment> m_selAppt;

    Drag m_drag = Drag::None;
    QPoint m_pressPos;
    double m_grabOffset = 0; // minutes between the appointment's start and the grab point
    bool m_dragStarted = false;
    QPoint m_dragTo;

    QLineEdit* m_editor = nullptr;
    QPointer<Appointment> m_editing;
    bool m_editingNew = false;

    std::optional<QTime> m_pendingScroll;
    mutable QHash<QString, QStaticText> m_headerTexts; // the row headers' hours and minutes
    mutable quint64 m_visitsVersion = 1;
};

} // namespace rw::sched
