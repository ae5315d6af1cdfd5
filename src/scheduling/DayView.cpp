/*
 * Shows schedules as columns against rows of time, and lets the user select cells and place, move,
 * share, resize and type in appointments. In the Linear template the columns are one schedule over
 * consecutive days; otherwise they are the names in m_compNames on one date. rebuildColumns tells
 * the manager which schedules it needs, and every change, the manager's included, goes through
 * relayout, which only marks the layout. placed() then lays it out on first use. Painting, hit
 * testing, keyboard moves and the visit accessors all read that one list. Every new place is first
 * offered to onConfirmPlace, and failures go through report.
 */
#include "scheduling/DayView.h"

#include "database/DbError.h"
#include "dataui/Colours.h"
#include "platform/Faults.h"
#include "platform/MessageService.h"
#include "scheduling/StatePictures.h"
#include "scheduling/core/Clashes.h"
#include "scheduling/core/Lanes.h"
#include "scheduling/core/Log.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace rw::sched {

namespace {
constexpr int kMsPerDay = 86400000;
// Used as the end of a visit's part on a day it runs past.
constexpr int kLastMs = kMsPerDay - 1; // 23:59:59.999
// Heights in pixels of the group caption row and the column caption row above the grid; kMinColumn
// is the narrowest a column gets.
constexpr int kGroupHeader = 20;
constexpr int kColumnHeader = 30;
constexpr int kMinColumn = 90;

const QColor kFuchsia(0xff, 0x00, 0xff);
const QColor kHeader(0xe4, 0xe7, 0xec);

// An invalid time counts as midnight.
int msOf(const QTime& t) { return t.isValid() ? t.msecsSinceStartOfDay() : 0; }
// Clamped to the day, not wrapped: 86,400,000 ms gives 23:59:59.999, and a negative value gives
// 00:00.
QTime timeOfMs(qint64 ms) { return QTime::fromMSecsSinceStartOfDay(int(qBound<qint64>(0, ms, qint64(kLastMs)))); }
QString hhmm(const QTime& t) { return t.toString(QStringLiteral("HH:mm")); }

// The part of an appointment that falls on one date, in milliseconds of that day.
std::pair<int, int> segmentOn(const Appointment* a, const QDate& date)
{
    // For a visit from 22:00 Monday to 02:00 Tuesday, Monday gets (79,200,000, kLastMs) and
    // Tuesday gets (0, 7,200,000). A day strictly between start and end gets the whole day.
    const int start = date == a->startDate() ? msOf(a->startTime()) : 0;
    const int end = date == a->endDate() ? msOf(a->endTime()) : kLastMs;
    return {start, end};
}
} // namespace

DayView::DayView(ScheduleManager* manager, QWidget* parent) : QAbstractScrollArea(parent), m_manager(manager)
{
    // Before anything asks for its accessible interface (naming it does).
    installViewAccessibility();
    setObjectName(QStringLiteral("JvTFDays1"));
    setAccessibleName(tr("Day view"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    setFont(f);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole viewport itself before drawing, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // A selection whose appointment the manager no longer finds by its id is dropped before the
    // layout is marked, so the view never keeps selecting an appointment the manager has let go.
    connect(m_manager, &ScheduleManager::changed, this, [this] {
        if (!m_selAppt.isNull() && !m_manager->findAppt(m_selAppt->id()))
            m_selAppt = nullptr;
        relayout();
    });
}

// The counterpart of setNeeds in rebuildColumns: the manager stops keeping schedules loaded for
// this view.
DayView::~DayView() { m_manager->releaseNeeds(this); }

// ---- template -------------------------------------------------------------------

void DayView::setActiveTemplate(Template t)
{
    // The same template rebuilds nothing, so the columns and the selection stay.
    if (t == m_template)
        return;
    m_template = t;
    rebuildColumns();
}

void DayView::setLinearName(const QString& name)
{
    m_linearName = name;
    rebuildColumns();
}

void DayView::setLinearDayCount(int days)
{
    // At least one day, so a linear view with a name always has a column.
    m_linearDayCount = qMax(1, days);
    rebuildColumns();
}

void DayView::setLinearStartDate(const QDate& date)
{
    if (date == m_linearStartDate)
        return;
    m_linearStartDate = date;
    rebuildColumns();
}

void DayView::setCompNames(const QStringList& names)
{
    m_compNames = names;
    rebuildColumns();
}

void DayView::setCompDate(const QDate& date)
{
    if (date == m_compDate)
        return;
    m_compDate = date;
    rebuildColumns();
}

void DayView::setGrouping(Grouping g)
{
    m_grouping = g;
    viewport()->update();
}

QDate DayView::currentDate() const
{
    return m_template == Template::Linear ? m_linearStartDate : m_compDate;
}

void DayView::setCurrentDate(const QDate& date)
{
    if (!date.isValid() || date == currentDate())
        return;
    // onDateChanging is told before the columns change and onDateChanged after, and neither is
    // called for an invalid or unchanged date.
    if (onDateChanging)
        onDateChanging(date);
    if (m_template == Template::Linear)
        setLinearStartDate(date);
    else
        setCompDate(date);
    if (onDateChanged)
        onDateChanged(date);
}

void DayView::rebuildColumns()
{
    // An in-place edit is ended, keeping its text, before the columns under it are replaced.
    finishEditing(true);
    QList<Column> cols;
    if (m_template == Template::Linear) {
        // A linear view without a schedule name has no columns at all.
        if (!m_linearName.isEmpty())
            for (int d = 0; d < m_linearDayCount; ++d)
                cols.append({m_linearName, m_linearStartDate.addDays(d)});
    } else {
        for (const QString& n : std::as_const(m_compNames))
            cols.append({n, m_compDate});
    }
    m_cols = cols;
    // The selection names columns and rows by index, which the new columns no longer match.
    m_selAnchor = m_selEnd = QPoint(-1, -1);
    QList<SchedKey> keys;
    for (const Column& c : std::as_const(m_cols))
        keys.append({c.name, c.date});
    // Loading may fail; the columns stand, and show what was loaded.
    m_manager->setNeeds(this, keys);
    relayout();
}

// ---- rows -------------------------------------------------------------------------

void DayView::setGranularity(int minutes)
{
    // Rounded down to a divisor of 60 so that rows always meet the hour: 7 becomes 6, 45 becomes
    // 30, 0 becomes 1, and 90 becomes 60.
    int m = qBound(1, minutes, 60);
    while (60 % m != 0)
        --m;
    if (m == m_granularity)
        return;
    m_granularity = m;
    // Row indexes change their meaning with the row length, so the selection is cleared.
    m_selAnchor = m_selEnd = QPoint(-1, -1);
    relayout();
    // Called only when the value really changed.
    if (onGranularityChanged)
        onGranularityChanged(m_granularity);
}

void DayView::setGridStartTime(const QTime& t)
{
    // An invalid start time makes the grid begin at midnight.
    m_gridStart = t.isValid() ? t : QTime(0, 0);
    m_selAnchor = m_selEnd = QPoint(-1, -1);
    relayout();
}

void DayView::setDayStart(const QTime& t)
{
    m_dayStart = t;
    viewport()->update();
}

void DayView::setPrimeTime(const QTime& start, const QTime& end)
{
    m_primeStart = start;
    m_primeEnd = end;
    viewport()->update();
}

int DayView::rowCount() const
{
    // The rows from the grid's start to midnight, rounded up. Starting at 08:00 with 15 minutes,
    // 57,600,000 / 900,000 gives 64 rows. Starting at 08:10, 57,000,000 ms also gives 64, the last
    // one shorter.
    const qint64 span = qint64(kMsPerDay) - msOf(m_gridStart);
    const qint64 step = qint64(m_granularity) * 60000;
    return int((span + step - 1) / step);
}

QTime DayView::rowStartTime(int row) const
{
    // A row start past the day's end is clamped by timeOfMs to 23:59:59.999.
    return timeOfMs(qint64(msOf(m_gridStart)) + qint64(row) * m_granularity * 60000);
}

QTime DayView::rowEndTime(int row) const
{
    // One second before the next row starts: a 15-minute row at 08:00 ends at 08:14:59.
    return timeOfMs(qint64(msOf(rowStartTime(row))) + qint64(m_granularity) * 60000 - 1000);
}

// ---- columns and selection ---------------------------------------------------------

QString DayView::colSchedName(int col) const { return col >= 0 && col < m_cols.size() ? m_cols[col].name : QString(); }

QDate DayView::colSchedDate(int col) const { return col >= 0 && col < m_cols.size() ? m_cols[col].date : QDate(); }

const Schedule* DayView::colSchedule(int col) const
{
    return col >= 0 && col < m_cols.size() ? m_manager->schedule(m_cols[col].name, m_cols[col].date) : nullptr;
}

bool DayView::hasSelection() const
{
    // False also when the stored end lies beyond the columns or rows there are now.
    return m_selAnchor.x() >= 0 && m_selEnd.x() >= 0 && selEndCol() < colCount() && selEndRow() < rowCount();
}

void DayView::setSelection(int col1, int row1, int col2, int row2)
{
    // Both corners are clamped into the grid.
    m_selAnchor = QPoint(qBound(0, col1, colCount() - 1), qBound(0, row1, rowCount() - 1));
    m_selEnd = QPoint(qBound(0, col2, colCount() - 1), qBound(0, row2, rowCount() - 1));
    viewport()->update();
}

void DayView::clearSelection()
{
    m_selAnchor = m_selEnd = QPoint(-1, -1);
    viewport()->update();
}

void DayView::setSelAppt(Appointment* appt)
{
    m_selAppt = appt;
    viewport()->update();
}

// ---- geometry ----------------------------------------------------------------------

int DayView::rowHeight() const { return fontMetrics().height() + 6; }

int DayView::colWidth() const
{
    // The columns share the width right of the row headers but are never narrower than 90 px, past
    // which the view scrolls sideways. An 800 px viewport with a 60 px header gives 4 columns 185
    // px each, while 10 columns get 90 px each rather than 74.
    const int n = qMax(1, colCount());
    return qMax(kMinColumn, (viewport()->width() - rowHeaderWidth()) / n);
}

int DayView::headerHeight() const { return kGroupHeader + kColumnHeader; }

double DayView::yOf(const QTime& t) const
{
    // Pixels below the grid's top. With a 08:00 start, 15 minutes and 20 px rows, 09:30 is
    // 5,400,000 / 900,000 = 6 rows, so 120 px. Times before the grid's start give negative values.
    return (msOf(t) - msOf(m_gridStart)) / (m_granularity * 60000.0) * rowHeight();
}

QTime DayView::timeAt(double y) const
{
    // The inverse of yOf, clamped to the day by timeOfMs.
    return timeOfMs(qint64(msOf(m_gridStart) + y / rowHeight() * m_granularity * 60000.0));
}

QPoint DayView::origin() const
{
    // Where the grid's top-left corner lies in the viewport at the current scroll.
    return QPoint(rowHeaderWidth() - horizontalScrollBar()->value(), headerHeight() - verticalScrollBar()->value());
}

int DayView::colAt(int x) const
{
    const int gx = x - origin().x();
    // A point over the row headers or left of the grid is in no column.
    if (x < rowHeaderWidth() || gx < 0)
        return -1;
    const int c = gx / colWidth();
    return c < colCount() ? c : -1;
}

int DayView::rowAt(int y) const
{
    const int gy = y - origin().y();
    if (y < headerHeight() || gy < 0)
        return -1;
    const int r = gy / rowHeight();
    return r < rowCount() ? r : -1;
}

QRect DayView::cellRect(int col, int row) const
{
    const QPoint o = origin();
    return QRect(o.x() + col * colWidth(), o.y() + row * rowHeight(), colWidth(), rowHeight());
}

void DayView::updateScrollBars()
{
    // Each scroll range is how far the grid overflows the part of the viewport beside or below the
    // headers, or 0 when it fits.
    const int gridW = colCount() * colWidth();
    const int gridH = rowCount() * rowHeight();
    horizontalScrollBar()->setRange(0, qMax(0, gridW - (viewport()->width() - rowHeaderWidth())));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, qMax(0, gridH - (viewport()->height() - headerHeight())));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(rowHeight());
}

// Each column's appointments, side by side where they overlap: an appointment takes
// the first lane that is free at its start, and a group of overlapping ones shares the
// column's width by the lanes it needs.
// Changes come in bursts (a save sets the period, the text and the reminder, then posts):
// they only mark the layout, which is made once, when it is next needed.
void DayView::relayout()
{
    // placed() reads this flag and lays out again only then.
    m_layoutDirty = true;
    updateScrollBars();
    viewport()->update();
}

const QList<DayView::Placed>& DayView::placed() const
{
    // Layout happens here, on first use after a change, whether for painting, hit testing or
    // accessibility.
    if (m_layoutDirty)
        layOut();
    return m_placed;
}

void DayView::layOut() const
{
    m_layoutDirty = false;
    m_placed.clear();
    ++m_visitsVersion;
    const double width = colWidth();
    const double bottom = rowCount() * rowHeight();
    for (int c = 0; c < m_cols.size(); ++c) {
        const Schedule* s = m_manager->schedule(m_cols[c].name, m_cols[c].date);
        if (!s)
            continue;
        struct Item
        {
            Appointment* appt;
            double y1, y2;
        };
        QList<Item> items;
        // Each appointment's part on the column's date is turned into a vertical span in pixels.
        for (Appointment* a : s->appts()) {
            const auto [startMs, endMs] = segmentOn(a, m_cols[c].date);
            // Parts ending at or before the grid's start have no place to show.
            if (endMs <= msOf(m_gridStart))
                continue; // ends above the grid's first row
            // A part that begins above the grid starts at its top.
            const double y1 = qMax(0.0, yOf(timeOfMs(startMs)));
            // Every visit gets at least half a row so that a zero-length one can still be seen and
            // hit. None reaches below the last row.
            const double y2 = qMin(bottom, qMax(y1 + rowHeight() / 2.0, yOf(timeOfMs(endMs))));
            items.append({a, y1, y2});
        }
        // Sorted by top, so that lanes[k] from assignLanes belongs to items[k].
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.y1 < b.y1; });
        QList<Span> spans;
        spans.reserve(items.size());
        for (const Item& item : std::as_const(items))
            spans.append({item.y1, item.y2});
        const QList<LanePlace> lanes = assignLanes(spans);
        for (qsizetype k = 0; k < items.size(); ++k) {
            // The lane's share of the column: a 180 px column whose group needs 3 lanes gives 60
            // px lanes, and lane 1 is drawn from x 62 with width 56, leaving a 2 px gap on each
            // side.
            const double laneWidth = width / lanes[k].lanes;
            Placed p = place(items[k].appt, c,
                             QRectF(lanes[k].lane * laneWidth + 2, items[k].y1 + 1, laneWidth - 4,
                                    items[k].y2 - items[k].y1 - 2));
            // Whole periods are compared, so a visit over midnight clashes on both days.
            for (const Appointment* other : s->appts())
                if (other != p.appt && overlaps(p.appt, other))
                    p.clashes << hhmm(other->startTime()) + QLatin1Char('-') + hhmm(other->endTime()) +
                                     QLatin1Char(' ') + other->description();
            m_placed.append(p);
        }
    }
}

DayView::Placed DayView::place(Appointment* a, int col, const QRectF& rect) const
{
    Placed p{a, col, rect, {}, {}, {}, 0, {}, {}, false};
    const QFontMetrics fm(font());
    const QRectF text = rect.adjusted(3, 2, -3, -2);
    // Room for the state pictures in the first line: each picture plus a 2 px gap, plus 2 px.
    const int pictures = int(ScheduleManager::stateImages(a).size()) * (kStatePictureSize + 2) + 2;
    // A visit too short for two lines shows its text (the client's name) on its one line,
    // cut to fit; its hint holds the whole of it, and its place in the grid its times.
    const bool oneLine = text.height() < 2 * fm.height();
    const QString times = hhmm(a->startTime()) + QLatin1Char('-') + hhmm(a->endTime());
    const QString first = oneLine && !a->description().isEmpty() ? a->description() : times;
    // The first line is cut and the texts shaped when first needed, and kept: of a wide
    // group's many visits most are never in sight.
    p.firstLine = first;
    // What is left of the first line after the pictures, never negative.
    p.firstLineWidth = qMax(0, int(text.width()) - pictures);
    p.times.setTextFormat(Qt::PlainText);
    // Wrapped to the appointment's width; what does not fit below is cut off when drawn.
    p.text.setText(oneLine ? QString() : a->description());
    p.text.setTextFormat(Qt::PlainText);
    p.text.setTextWidth(qMax(1.0, text.width()));
    return p;
}

const QStaticText& DayView::timesOf(const Placed& p) const
{
    // The first call cuts the first line to its width and clears firstLine, so later calls return
    // the shaped text as it is. A new layout makes new Placed entries, which are cut afresh.
    if (!p.firstLine.isNull()) {
        p.times.setText(QFontMetrics(font()).elidedText(p.firstLine, Qt::ElideRight, p.firstLineWidth));
        p.firstLine = QString();
    }
    return p.times;
}

QList<std::pair<Appointment*, QRect>> DayView::apptRects() const
{
    QList<std::pair<Appointment*, QRect>> out;
    const QPoint o = origin();
    // Layout rectangles are relative to their column, so each is moved by the origin and its
    // column's left edge.
    for (const Placed& p : placed())
        out.append({p.appt, p.rect.translated(o.x() + p.col * colWidth(), o.y()).toRect()});
    return out;
}

const DayView::Placed* DayView::placedAt(const QPoint& pos) const
{
    const QPoint o = origin();
    // The header areas hold no appointment.
    if (pos.x() < rowHeaderWidth() || pos.y() < headerHeight())
        return nullptr;
    // The selected appointment lies on top of the others.
    const Placed* found = nullptr;
    for (const Placed& p : placed())
        if (p.rect.translated(o.x() + p.col * colWidth(), o.y()).contains(pos)) {
            if (p.appt == m_selAppt)
                return &p;
            if (!found)
                found = &p;
        }
    return found;
}

// ---- painting ---------------------------------------------------------------------

void DayView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    const QPoint o = origin();
    p.save();
    p.setClipRect(QRect(rowHeaderWidth(), headerHeight(), viewport()->width(), viewport()->height()));
    paintGrid(p, o, event->rect());
    // A dragged appointment's new place, outlined.
    if (m_dragStarted && m_selAppt && (m_drag == Drag::Moving)) {
        // The outline follows the pointer's cell only while a move is under way, past the drag
        // threshold.
        const int col = colAt(m_dragTo.x());
        if (col >= 0) {
            p.setPen(QPen(Qt::black, 1, Qt::DashLine));
            // Above the grid, rowAt gives -1, so the outline stays on the first row.
            const QRect cell = cellRect(col, qMax(0, rowAt(m_dragTo.y())));
            p.drawRect(cell.adjusted(2, 0, -3, -1));
        }
    }
    p.restore();
    paintHeaders(p, o, viewport()->size());
}

void DayView::render(QPainter& p, const QSize& size) const
{
    // Drawn as if unscrolled: the grid starts right after the headers, whatever the scroll bars
    // show.
    const QPoint o(rowHeaderWidth(), headerHeight());
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    p.save();
    p.setClipRect(QRect(rowHeaderWidth(), headerHeight(), size.width(), size.height()));
    paintGrid(p, o, QRect(QPoint(0, 0), size));
    p.restore();
    paintHeaders(p, o, size);
}

void DayView::paintGrid(QPainter& p, const QPoint& o, const QRect& clip) const
{
    p.setFont(font());
    const int rh = rowHeight();
    const int cw = colWidth();
    const int rows = rowCount();
    const int gridW = colCount() * cw;
    const int primeStart = msOf(m_primeStart), primeEnd = msOf(m_primeEnd);
    // Rows: white in prime time, grey outside it; the selected cells teal.
    for (int r = 0; r < rows; ++r) {
        const int y = o.y() + r * rh;
        // Rows wholly outside the area being repainted are skipped.
        if (y > clip.bottom() || y + rh < clip.top())
            continue;
        const int t = msOf(rowStartTime(r));
        // Prime time is half-open: a row starting exactly at its end is outside it.
        const bool prime = t >= primeStart && t < primeEnd;
        p.fillRect(QRect(o.x(), y, gridW, rh), prime ? Qt::white : kOutsidePrime);
    }
    if (hasSelection()) {
        const QRect a = cellRect(selStartCol(), selStartRow());
        const QRect b = cellRect(selEndCol(), selEndRow());
        // cellRect works in the live origin; the shift by o - origin() puts the selection where
        // this painting's grid is, which differs when rendering.
        p.fillRect(QRect(a.topLeft(), b.bottomRight()).translated(o - origin()), kTeal);
    }
    p.setPen(QPen(Qt::black, 0));
    for (int r = 0; r <= rows; ++r) {
        const int y = o.y() + r * rh;
        p.drawLine(o.x(), y, o.x() + gridW, y);
    }
    for (int c = 0; c <= colCount(); ++c)
        p.drawLine(o.x() + c * cw, o.y(), o.x() + c * cw, o.y() + rows * rh);
    // Where the working day starts.
    if (m_dayStart > m_gridStart) {
        // Drawn only when the working day starts below the grid's first row.
        const int y = o.y() + int(yOf(m_dayStart));
        p.setPen(QPen(kNavy, 2));
        p.drawLine(o.x(), y, o.x() + gridW, y);
    }

    // Appointments: maroon on white; the selected one black on white with its handles.
    for (const Placed& pl : placed()) {
        const QRectF r = pl.rect.translated(o.x() + pl.col * cw, o.y());
        if (!r.intersects(clip))
            continue;
        // The selected visit is always drawn directly, with its handles and thicker pen.
        if (pl.appt == m_selAppt) {
            paintAppt(p, pl, r, true);
            continue;
        }
        // A visit's first painting after layout draws it directly and marks it. From then on it is
        // drawn from a pixmap made once, which is made again only when the device pixel ratio
        // changes.
        if (!std::exchange(pl.drawn, true)) {
            paintAppt(p, pl, r, false);
            continue;
        }
        // Whole pixels from the box's corner keep its edges where direct drawing puts them.
        const QPoint at(int(std::floor(r.left())), int(std::floor(r.top())));
        const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        if (pl.image.isNull() || !qFuzzyCompare(pl.image.devicePixelRatioF(), dpr)) {
            // Two extra pixels so the pen, which reaches past the box's edge, fits in the pixmap.
            const QSize size(int(std::ceil(r.right())) - at.x() + 2, int(std::ceil(r.bottom())) - at.y() + 2);
            QPixmap image(size * dpr);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            QPainter ip(&image);
            ip.setFont(font());
            paintAppt(ip, pl, r.translated(-at), false);
            ip.end();
            pl.image = image;
        }
        p.drawPixmap(at, pl.image);
    }
}

void DayView::paintAppt(QPainter& p, const Placed& pl, const QRectF& r, bool selected) const
{
    const QFontMetrics fm(font());
    const QColor ink = selected ? Qt::black : kMaroon;
    p.fillRect(r, Qt::white);
    p.setPen(QPen(ink, selected ? 2 : 1));
    p.drawRect(r);
    if (!pl.clashes.isEmpty()) {
        // A clash: a red edge down the left and a red mark in the top right corner.
        p.fillRect(QRectF(r.left(), r.top(), 4, r.height()), kClash);
        // A 12 px square one pixel in from the top right corner.
        const QRectF mark(r.right() - 13, r.top() + 1, 12, 12);
        p.fillRect(mark, kClash);
        p.save();
        p.setPen(Qt::white);
        QFont bold = p.font();
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(mark, Qt::AlignCenter, QStringLiteral("!"));
        p.restore();
    }
    QRectF text = r.adjusted(3, 2, -3, -2);
    int x = int(text.left());
    // The pictures go left to right from the text box's corner, and the times follow after them.
    for (ScheduleManager::StateImage pic : ScheduleManager::stateImages(pl.appt)) {
        p.drawPixmap(x, int(text.top()) + 1, statePicture(pic));
        x += kStatePictureSize + 2;
    }
    p.setPen(ink);
    p.drawStaticText(QPointF(x + 2, text.top()), timesOf(pl));
    p.save();
    // Wrapped lines that do not fit the box are cut off here.
    p.setClipRect(text, Qt::IntersectClip);
    p.drawStaticText(QPointF(text.left(), text.top() + fm.height()), pl.text);
    p.restore();
    if (selected) {
        // The handles mark the middle of the top and bottom edges. A press within 4 px of either
        // edge, anywhere along it, is what starts a resize.
        const QPointF top((r.left() + r.right()) / 2, r.top());
        const QPointF bottom((r.left() + r.right()) / 2, r.bottom());
        for (const QPointF& h : {top, bottom})
            p.fillRect(QRectF(h.x() - 3, h.y() - 3, 6, 6), kFuchsia);
    }
}

void DayView::paintHeaders(QPainter& p, const QPoint& o, const QSize& area) const
{
    const int width = area.width();
    const int cw = colWidth();
    const QLocale locale;
    p.setFont(font());
    // The corner, the group row and the column row.
    p.fillRect(QRect(0, 0, width, headerHeight()), kHeader);
    p.setPen(QPen(Qt::black, 0));
    // Grouped by resource, the group caption is the schedule name and the column captions are
    // dates; grouped by date, the other way round.
    auto groupKey = [&](int c) {
        return m_grouping == Grouping::ByResource ? m_cols[c].name : locale.toString(m_cols[c].date, QLocale::ShortFormat);
    };
    p.save();
    p.setClipRect(QRect(rowHeaderWidth(), 0, width - rowHeaderWidth(), headerHeight()));
    for (int c = 0; c < colCount();) {
        // A group is a run of neighbouring columns with the same key, so the same key in columns
        // that are not neighbours makes separate groups.
        int end = c;
        while (end + 1 < colCount() && groupKey(end + 1) == groupKey(c))
            ++end;
        const QRect g(o.x() + c * cw, 0, (end - c + 1) * cw, kGroupHeader);
        // Only the captions in sight are laid out.
        if (g.left() >= width)
            break;
        // Groups wholly scrolled under the row header are skipped.
        if (g.right() < rowHeaderWidth()) {
            c = end + 1;
            continue;
        }
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.drawRect(g);
        p.drawText(g.adjusted(4, 0, -4, 0), Qt::AlignCenter, groupKey(c));
        p.setFont(font());
        for (int k = c; k <= end; ++k) {
            const QRect h(o.x() + k * cw, kGroupHeader, cw, kColumnHeader);
            if (h.left() >= width)
                break;
            if (h.right() < rowHeaderWidth())
                continue;
            p.drawRect(h);
            const QString caption = m_grouping == Grouping::ByResource
                                        ? locale.toString(m_cols[k].date, QLocale::ShortFormat)
                                        : m_cols[k].name;
            p.drawText(h.adjusted(4, 0, -4, 0), Qt::AlignCenter, caption);
        }
        c = end + 1;
    }
    p.restore();

    // The row headers: the hour large, the minutes small, 24-hour.
    const int rh = rowHeight();
    p.save();
    // A height of 2^20 px stands in for "down to the bottom" of any view.
    p.setClipRect(QRect(0, headerHeight(), rowHeaderWidth(), 1 << 20));
    p.fillRect(QRect(0, headerHeight(), rowHeaderWidth(), 1 << 20), kHeader);
    QFont large = font();
    large.setPointSize(font().pointSize() + 4);
    QFont small = font();
    small.setPointSize(qMax(6, font().pointSize() - 2));
    // The whole day has many rows, but only those in sight are drawn, from texts laid
    // out once.
    auto text = [this](const QString& s, const QFont& f) -> const QStaticText& {
        // Keyed by point size and text, for example "13 8" for the hour 8 in a 13-point font, so
        // the cache holds at most the 24 hours and the minute texts of each size.
        const QString key = QString::number(f.pointSize()) + QLatin1Char(' ') + s;
        auto it = m_headerTexts.find(key);
        if (it == m_headerTexts.end()) {
            QStaticText t(s);
            t.setTextFormat(Qt::PlainText);
            t.prepare(QTransform(), f);
            it = m_headerTexts.insert(key, t);
        }
        return *it;
    };
    p.setPen(QPen(Qt::black, 0));
    for (int r = 0; r < rowCount(); ++r) {
        const int y = o.y() + r * rh;
        if (y + rh < headerHeight() || y > area.height())
            continue;
        const QTime t = rowStartTime(r);
        // Hour lines cross the whole row header; other rows' lines start at its middle.
        p.drawLine(t.minute() == 0 ? 0 : rowHeaderWidth() / 2, y, rowHeaderWidth(), y);
        if (t.minute() == 0) {
            p.setFont(large);
            const QStaticText& hour = text(QString::number(t.hour()), large);
            // The hour number ends against the middle of the header, with the minutes right of it.
            p.drawStaticText(QPointF(4 + rowHeaderWidth() / 2 - hour.size().width(), y), hour);
        }
        p.setFont(small);
        p.drawStaticText(QPointF(rowHeaderWidth() / 2 + 6, y + 1),
                         text(QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0')), small));
    }
    p.restore();
    p.setPen(QPen(Qt::black, 0));
    p.drawLine(rowHeaderWidth(), 0, rowHeaderWidth(), 1 << 20);
    p.drawLine(0, headerHeight(), width, headerHeight());
    p.setFont(font());
}

void DayView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A resize changes the column width, so the layout is marked again, and a scroll that waited
    // for a size can now be applied.
    relayout();
    applyPendingScroll();
}

void DayView::scrollContentsBy(int, int)
{
    // The editor sits at a fixed place in the viewport, so scrolling would leave it over the wrong
    // cells; the edit ends and keeps its text.
    finishEditing(true);
    viewport()->update();
}

void DayView::scrollToTime(const QTime& t)
{
    // Kept until it can be applied, by this call, showEvent or resizeEvent, whichever comes first
    // with a visible, sized view.
    m_pendingScroll = t;
    applyPendingScroll();
}

QTime DayView::topTime() const { return timeAt(verticalScrollBar()->value()); }

// Until the view has been laid out its scroll range is empty: the scroll waits for it.
void DayView::applyPendingScroll()
{
    if (!m_pendingScroll || !isVisible() || viewport()->height() <= 0)
        return;
    updateScrollBars();
    verticalScrollBar()->setValue(int(std::lround(yOf(*m_pendingScroll))));
    m_pendingScroll.reset();
}

void DayView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    applyPendingScroll();
}

// Tab and Shift+Tab go from visit to visit; past the last (or before the first) they
// leave the view as usual.
bool DayView::focusNextPrevChild(bool next)
{
    // While an in-place edit is open, Tab moves focus as usual.
    if (!m_editor) {
        const int count = visitCount();
        const int current = selectedVisit();
        // With 3 visits and none selected, Tab picks 0 and Shift+Tab picks 2. From 2, Tab gives 3,
        // which is out of range, so focus leaves the view. The order is that of placed(): column
        // by column, then by top.
        const int to = current < 0 ? (next ? 0 : count - 1) : current + (next ? 1 : -1);
        if (count > 0 && to >= 0 && to < count) {
            selectVisit(to);
            return true;
        }
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

Appointment* DayView::visitAtCell(int col, int row) const
{
    // The middle of the row in grid pixels. A visit counts when that point lies within 1 px of its
    // box, and the selected visit wins over others there.
    const double y = (row + 0.5) * rowHeight();
    Appointment* found = nullptr;
    for (const Placed& p : placed()) {
        if (p.col != col || y < p.rect.top() - 1 || y > p.rect.bottom() + 1)
            continue;
        if (p.appt == m_selAppt)
            return p.appt;
        if (!found)
            found = p.appt;
    }
    return found;
}

// ---- the visits, one by one ---------------------------------------------------------

int DayView::visitCount() const { return int(placed().size()); }

QString DayView::visitName(int index) const
{
    const QList<Placed>& all = placed();
    if (index < 0 || index >= all.size())
        return {};
    const Appointment* a = all[index].appt;
    return visitText(hhmm(a->startTime()), hhmm(a->endTime()), a->description());
}

QString DayView::visitDescription(int index) const
{
    const QList<Placed>& all = placed();
    if (index < 0 || index >= all.size())
        return {};
    const Placed& p = all[index];
    const QLocale locale;
    // The schedule and long date of the column, then the visit's first and last days when they
    // differ, then its clashes.
    QString d = m_cols[p.col].name + QStringLiteral(", ") + locale.toString(m_cols[p.col].date, QLocale::LongFormat);
    const Appointment* a = p.appt;
    if (a->startDate() != a->endDate())
        d += QStringLiteral(", ") + tr("from %1 to %2")
                                        .arg(locale.toString(a->startDate(), QLocale::ShortFormat),
                                             locale.toString(a->endDate(), QLocale::ShortFormat));
    if (!p.clashes.isEmpty())
        d += QStringLiteral(", ") + tr("Clashes with: %1").arg(p.clashes.join(QStringLiteral("; ")));
    return d;
}

QRect DayView::visitRect(int index) const
{
    const QList<Placed>& all = placed();
    if (index < 0 || index >= all.size())
        return {};
    const Placed& p = all[index];
    const QRect r = p.rect.translated(origin().x() + p.col * colWidth(), origin().y()).toRect();
    // In the view's own coordinates, clipped to the view.
    return QRect(viewport()->mapTo(this, r.topLeft()), r.size()).intersected(rect());
}

// The selected appointment where the selected cells are, else wherever it shows first.
int DayView::selectedVisit() const
{
    if (m_selAppt.isNull())
        return -1;
    const QList<Placed>& all = placed();
    int first = -1;
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].appt != m_selAppt)
            continue;
        // A visit shared by several columns appears once per column; the copy in the selected
        // cells' column is preferred.
        if (hasSelection() && all[i].col == m_selAnchor.x())
            return i;
        if (first < 0)
            first = i;
    }
    return first;
}

void DayView::selectVisit(int index)
{
    const QList<Placed>& all = placed();
    if (index < 0 || index >= all.size())
        return;
    finishEditing(true);
    const Placed p = all[index];
    // The row the visit's top falls in, kept inside the grid.
    const int row = qBound(0, int(p.rect.top() / rowHeight()), rowCount() - 1);
    m_selAnchor = m_selEnd = QPoint(p.col, row);
    m_selAppt = p.appt;
    // Into view: its start, with a row above it.
    const int shownRows = viewport()->height() - headerHeight();
    const int y = int(p.rect.top());
    // Scrolled only when the start is out of sight, and then with one row shown above it.
    if (y < verticalScrollBar()->value() || y > verticalScrollBar()->value() + shownRows - rowHeight())
        verticalScrollBar()->setValue(qMax(0, y - rowHeight()));
    const int x = p.col * colWidth();
    const int shownWidth = viewport()->width() - rowHeaderWidth();
    // Scrolled sideways only when the column is not wholly shown.
    if (x < horizontalScrollBar()->value() || x + colWidth() > horizontalScrollBar()->value() + shownWidth)
        horizontalScrollBar()->setValue(x);
    viewport()->update();
    // Listeners are given the index of the visit now selected.
    visitSelectionChanged(this, selectedVisit());
}

void DayView::openVisit(int index)
{
    selectVisit(index);
    if (m_selAppt && onOpenAppt)
        onOpenAppt();
}

// ---- mouse --------------------------------------------------------------------------

void DayView::mousePressEvent(QMouseEvent* event)
{
    // Only the left button selects, moves or resizes; other buttons go to the base class.
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    finishEditing(true);
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    m_pressPos = pos;
    m_dragStarted = false;
    const int col = colAt(pos.x()), row = rowAt(pos.y());
    const Placed* hit = placedAt(pos);
    // Within 4 px of the selected visit's top edge the press resizes its start, within 4 px of its
    // bottom its end, and anywhere else it moves. Any other visit is moved. An empty cell starts a
    // selection, and outside the grid nothing is dragged.
    if (hit && hit->appt == m_selAppt) {
        const QRectF r = hit->rect.translated(origin().x() + hit->col * colWidth(), origin().y());
        if (std::abs(pos.y() - r.top()) <= 4)
            m_drag = Drag::SizingStart;
        else if (std::abs(pos.y() - r.bottom()) <= 4)
            m_drag = Drag::SizingEnd;
        else
            m_drag = Drag::Moving;
    } else if (hit) {
        m_drag = Drag::Moving;
    } else {
        m_drag = col >= 0 && row >= 0 ? Drag::Selecting : Drag::None;
    }
    if (hit) {
        m_selAppt = hit->appt;
        // Where in the appointment it was taken, in seconds from its start.
        const QDateTime at(colSchedDate(hit->col), timeAt(pos.y() - origin().y()), Qt::UTC);
        // Seconds from the visit's start to the pressed time on the column's date. Grabbed at
        // 09:30 in a visit starting 09:00, it is 1800, and drop subtracts it so the visit keeps
        // its place under the pointer.
        m_grabOffset = double(hit->appt->start().secsTo(at));
    } else if (m_drag == Drag::Selecting) {
        m_selAppt = nullptr;
    }
    // The pressed cell becomes the whole selection.
    if (col >= 0 && row >= 0) {
        m_selAnchor = m_selEnd = QPoint(col, row);
        if (event->modifiers() & Qt::ShiftModifier && hasSelection())
            m_selEnd = QPoint(col, row);
    }
    viewport()->update();
    if (hit)
        visitSelectionChanged(this, selectedVisit());
}

void DayView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag == Drag::None) {
        const Placed* hit = placedAt(pos);
        bool onHandle = false;
        if (hit && hit->appt == m_selAppt) {
            const QRectF r = hit->rect.translated(origin().x() + hit->col * colWidth(), origin().y());
            onHandle = std::abs(pos.y() - r.top()) <= 4 || std::abs(pos.y() - r.bottom()) <= 4;
        }
        // When no button is down, hovering shows a vertical resize cursor over the selected
        // visit's edges.
        viewport()->setCursor(onHandle ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    // A drag starts only past the platform's drag distance, so a plain click never moves or
    // resizes.
    if (!m_dragStarted && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_dragStarted = true;
    m_dragTo = pos;
    if (m_drag == Drag::Selecting) {
        const int col = colAt(pos.x()), row = rowAt(pos.y());
        if (col >= 0 && row >= 0)
            m_selEnd = QPoint(col, row);
    }
    viewport()->update();
}

void DayView::mouseReleaseEvent(QMouseEvent* event)
{
    // The drag state is cleared first, so it is reset even when drop or resizeTo throws.
    const Drag drag = std::exchange(m_drag, Drag::None);
    const bool started = std::exchange(m_dragStarted, false);
    const QPoint pos = event->position().toPoint();
    try {
        if (drag == Drag::Moving && started && m_selAppt)
            drop(pos, event->modifiers() & Qt::ControlModifier);
        else if ((drag == Drag::SizingStart || drag == Drag::SizingEnd) && started && m_selAppt)
            resizeTo(pos, drag == Drag::SizingStart);
    } catch (const std::exception& e) {
        // Errors, among them a clash another desk caused, are reported rather than passed out of
        // the event handler.
        report(e);
    }
    viewport()->update();
}

void DayView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_drag = Drag::None;
    if (onDoubleClick)
        onDoubleClick();
}

// The appointment dropped at pos: shared with that column's schedule (Ctrl held), or
// moved there with its length kept, off the schedule it was taken from and onto the one
// dropped on, in the same place of its list (the first is its client's employee's).
void DayView::drop(const QPoint& pos, bool share)
{
    // Both the drop column and the column the press was in must be in the grid.
    const int col = colAt(pos.x());
    const int fromCol = colAt(m_pressPos.x());
    if (col < 0 || fromCol < 0)
        return;
    Appointment* a = m_selAppt;
    const QString to = m_cols[col].name, from = m_cols[fromCol].name;
    if (share) {
        // Sharing does nothing when the visit is already on that schedule or when the place is
        // refused.
        if (a->scheduleNames().contains(to) || !placeAccepted(a, {to}, a->start(), a->end()))
            return;
        a->addScheduleName(to);
        return;
    }
    // The length is kept, so the end follows the new start.
    const qint64 length = a->start().secsTo(a->end());
    QDateTime start = QDateTime(m_cols[col].date, timeAt(pos.y() - origin().y()), Qt::UTC).addSecs(qint64(-m_grabOffset));
    // Starts on a row's start.
    const int step = m_granularity * 60000;
    const int fromGrid = msOf(start.time()) - msOf(m_gridStart);
    // Snapped down to a row start. With a 08:00 grid and 15 minutes, a start of 09:37 is 97
    // minutes in, floor(97/15) = 6, so 09:30. Before the grid's start the negative offset floors
    // to the row start below.
    start.setTime(timeOfMs(msOf(m_gridStart) + qint64(std::floor(double(fromGrid) / step)) * step));
    const QDateTime end = start.addSecs(length);
    QStringList names = a->scheduleNames();
    // Moving swaps the taken-from schedule for the dropped-on one in its place in the list: [Ann,
    // Bo] from Ann to Cy gives [Cy, Bo]. From Ann to Bo gives [Bo], and a list without Ann gets Cy
    // appended.
    if (to != from) {
        const qsizetype at = names.indexOf(from);
        if (names.contains(to) || at < 0)
            names.removeAll(from);
        else
            names[at] = to;
        if (!names.contains(to))
            names.append(to);
    }
    // Dropped where it was: no question and no change.
    if (start == a->start() && names == a->scheduleNames())
        return;
    if (!placeAccepted(a, names, start, end))
        return;
    // Both changes sit in one begin/end bracket. The bracket is closed also when a setter throws,
    // before the error goes on.
    a->beginChange();
    try {
        a->setPeriod(start.date(), start.time(), end.date(), end.time());
        if (names != a->scheduleNames())
            a->replaceScheduleNames(names);
    } catch (...) {
        a->endChange();
        throw;
    }
    a->endChange();
}

// The start or the end moved to the row dropped on, in the column dropped on.
void DayView::resizeTo(const QPoint& pos, bool startEdge)
{
    int col = colAt(pos.x());
    // Released outside the columns: the column the press was in is used.
    if (col < 0)
        col = colAt(m_pressPos.x());
    if (col < 0)
        return;
    int row = rowAt(pos.y());
    // Released above the grid takes the first row; below it, the last.
    if (row < 0)
        row = pos.y() < headerHeight() ? 0 : rowCount() - 1;
    Appointment* a = m_selAppt;
    const QDate date = m_cols[col].date;
    QDateTime start = a->start(), end = a->end();
    // The start edge takes the row's start and the end edge the row's end, one second before the
    // next row. Either takes the date of the column released on, so a resize can move an edge to
    // another day.
    if (startEdge)
        start = QDateTime(date, rowStartTime(row), Qt::UTC);
    else
        end = QDateTime(date, rowEndTime(row), Qt::UTC);
    // Only a longer visit can make a new clash; a refused period is refused by the rule.
    if ((start < a->start() || end > a->end()) && start < end && !placeAccepted(a, a->scheduleNames(), start, end))
        return;
    // A period whose start is not before its end reaches this call without the question; setPeriod
    // is left to accept or refuse it.
    a->setPeriod(start.date(), start.time(), end.date(), end.time());
}

bool DayView::placeAccepted(const Appointment* appt, const QStringList& names, const QDateTime& start,
                              const QDateTime& end) const
{
    // Without a callback every place is accepted.
    if (!onConfirmPlace)
        return true;
    // Asked from paths that cannot carry a failure on (a scroll ending an in-place edit):
    // a look-up that fails is said here, and the change is not made.
    try {
        return onConfirmPlace(appt, names, start, end);
    } catch (const std::exception& e) {
        report(e);
        return false;
    }
}

// ---- keyboard ----------------------------------------------------------------------

void DayView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    try {
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
            if (colCount() == 0)
                return;
            // With no selection, the first arrow lands in the first column on the row where prime
            // time starts, not moved by the key.
            QPoint at = hasSelection() ? m_selEnd : QPoint(0, int(yOf(m_primeStart) / rowHeight()));
            if (hasSelection()) {
                at += key == Qt::Key_Left    ? QPoint(-1, 0)
                      : key == Qt::Key_Right ? QPoint(1, 0)
                      : key == Qt::Key_Up    ? QPoint(0, -1)
                                             : QPoint(0, 1);
            }
            at = QPoint(qBound(0, at.x(), colCount() - 1), qBound(0, at.y(), rowCount() - 1));
            // Shift moves only the end and keeps the anchor, growing the selection; without it
            // both corners move together.
            const bool extending = (event->modifiers() & Qt::ShiftModifier) && hasSelection();
            if (!extending)
                m_selAnchor = at;
            m_selEnd = at;
            // The visit under the cell is the one selected: moving within it keeps it.
            m_selAppt = extending ? nullptr : visitAtCell(at.x(), at.y());
            visitSelectionChanged(this, selectedVisit());
            // Keep the moving corner in view.
            const QRect cell = cellRect(at.x(), at.y());
            // Scrolled just far enough to bring the moving cell's row into view.
            if (cell.top() < headerHeight())
                verticalScrollBar()->setValue(verticalScrollBar()->value() - (headerHeight() - cell.top()));
            else if (cell.bottom() > viewport()->height())
                verticalScrollBar()->setValue(verticalScrollBar()->value() + cell.bottom() - viewport()->height());
            viewport()->update();
            return;
        }
        // Enter on a selected visit opens it; only without one does Enter on cells make a new
        // visit.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_selAppt) {
            if (onOpenAppt)
                onOpenAppt();
            return;
        }
        // Enter on selected cells makes a visit there, as a double click does.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && hasSelection()) {
            // Without a handler, Enter over the cells does nothing.
            if (onDoubleClick)
                onDoubleClick();
            return;
        }
        if (key == Qt::Key_F2 && m_selAppt) {
            startEditing(m_selAppt, m_selAppt->description(), false);
            return;
        }
        const QString text = event->text();
        // Printable text without Ctrl or Alt, over selected cells holding no selected visit.
        if (!text.isEmpty() && text.front().isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            hasSelection() && !m_selAppt) {
            // Typing over selected cells makes a new appointment there.
            Appointment* a = m_manager->makeAppointment();
            // Kept persistent and inside an open change while being typed in. finishEditing ends
            // both when the text is kept, or disposes of it.
            a->setPersistent(true);
            a->beginChange();
            QTime end = rowEndTime(selEndRow());
            // From the first selected column's date at its first row's start to the last selected
            // column's date at its last row's end, on every selected column's schedule.
            a->setPeriod(colSchedDate(selStartCol()), rowStartTime(selStartRow()), colSchedDate(selEndCol()), end);
            for (int c = selStartCol(); c <= selEndCol(); ++c)
                a->addScheduleName(m_cols[c].name);
            m_selAppt = a;
            startEditing(a, text, true);
            return;
        }
    } catch (const std::exception& e) {
        report(e);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// ---- editing in place ---------------------------------------------------------------

void DayView::startEditing(Appointment* appt, const QString& first, bool isNew)
{
    finishEditing(true);
    m_editing = appt;
    m_editingNew = isNew;
    // Laid out again so the new appointment's box can be found among apptRects.
    relayout();
    QRect where;
    for (const auto& [a, r] : apptRects())
        if (a == appt)
            where = r;
    // A visit not in the layout, such as one above the grid, gets the editor over the selected
    // cells.
    if (where.isNull() && hasSelection())
        where = QRect(cellRect(selStartCol(), selStartRow()).topLeft(), cellRect(selEndCol(), selEndRow()).bottomRight());
    m_editor = new QLineEdit(viewport());
    m_editor->setObjectName(QStringLiteral("ApptTextEditor"));
    m_editor->setAccessibleName(tr("Appointment text"));
    // At least 24 px tall, or a row's height when that is more; without any place, the first
    // cell's place.
    m_editor->setGeometry(where.isNull() ? QRect(rowHeaderWidth(), headerHeight(), colWidth(), rowHeight())
                                         : QRect(where.left(), where.top(), where.width(), qMax(rowHeight(), 24)));
    m_editor->setText(first);
    m_editor->show();
    m_editor->setFocus();
    // Escape, Enter and focus leaving the editor reach eventFilter.
    m_editor->installEventFilter(this);
}

void DayView::finishEditing(bool keep)
{
    if (!m_editor)
        return;
    // m_editor is cleared first, so a call made while this one runs, such as from the editor
    // losing focus, returns at once.
    QLineEdit* editor = std::exchange(m_editor, nullptr);
    editor->removeEventFilter(this);
    editor->hide();
    editor->setObjectName(QString());
    // Deleted later, because this can run inside the editor's own event handling.
    editor->deleteLater();
    Appointment* a = m_editing;
    const bool isNew = std::exchange(m_editingNew, false);
    m_editing = nullptr;
    if (!a)
        return;
    // Given up: a new appointment is disposed of, while an existing one keeps its text.
    if (!keep) {
        // A new appointment given up goes without a trace.
        if (isNew) {
            m_selAppt = nullptr;
            m_manager->dispose(a);
        }
        return;
    }
    // A new visit's place is asked about only now that its text is done; refused, it is disposed
    // of.
    if (isNew && !placeAccepted(a, a->scheduleNames(), a->start(), a->end())) {
        m_selAppt = nullptr;
        m_manager->dispose(a);
        return;
    }
    a->setDescription(editor->text());
    if (isNew) {
        // Ends the change begun in keyPressEvent, so the new appointment is published once, with
        // its text.
        a->setPersistent(false);
        a->endChange();
    }
}

bool DayView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        try {
            // Escape throws the typed text away.
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                finishEditing(false);
                setFocus();
                return true;
            }
            // Enter keeps the text, and ends here: passed on to the view it would open
            // the appointment in the editor.
            if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    finishEditing(true);
                    setFocus();
                    return true;
                }
            }
            // Focus leaving keeps the text; the event is not consumed.
            if (event->type() == QEvent::FocusOut)
                finishEditing(true);
        } catch (const std::exception& e) {
            report(e);
            // A key that ended the edit ends here also when the save failed: passed on,
            // Enter would open the visit in the editor.
            if (event->type() == QEvent::KeyPress) {
                setFocus();
                return true;
            }
        }
        // Other editor events go on to the editor.
        return false;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

QString DayView::hintAt(const QPoint& pos) const
{
    QString tip;
    if (const Placed* hit = placedAt(pos)) {
        const Appointment* a = hit->appt;
        const QLocale locale;
        tip = QStringLiteral("%1 %2 - %3 %4\n%5")
                  .arg(locale.toString(a->startDate(), QLocale::ShortFormat), hhmm(a->startTime()),
                       locale.toString(a->endDate(), QLocale::ShortFormat), hhmm(a->endTime()), a->description());
        if (a->isShared())
            tip += QLatin1Char('\n') + tr("Shared with: %1").arg(a->scheduleNames().join(QStringLiteral(", ")));
        if (!hit->clashes.isEmpty())
            tip += QLatin1Char('\n') + tr("Clashes with: %1").arg(hit->clashes.join(QStringLiteral("; ")));
    } else if (hasSelection()) {
        const int col = colAt(pos.x()), row = rowAt(pos.y());
        if (col >= selStartCol() && col <= selEndCol() && row >= selStartRow() && row <= selEndRow())
            tip = hhmm(rowStartTime(selStartRow())) + QStringLiteral(" - ") + hhmm(rowEndTime(selEndRow()));
    }
    return tip;
}

QStringList DayView::shownTextOf(const Appointment* appt, int col) const
{
    for (const Placed& p : placed())
        if (p.appt == appt && p.col == col) {
            QStringList lines{timesOf(p).text()};
            if (!p.text.text().isEmpty())
                lines << p.text.text();
            return lines;
        }
    return {};
}

QStringList DayView::clashesOf(const Appointment* appt, int col) const
{
    for (const Placed& p : placed())
        if (p.appt == appt && p.col == col)
            return p.clashes;
    return {};
}

bool DayView::viewportEvent(QEvent* event)
{
    // Tool tips are answered here from hintAt, and an empty hint hides any shown tip.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = hintAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

int DayView::rowHdrWidth() const { return rowHeaderWidth(); }

int DayView::groupHdrHeight() const { return kGroupHeader; }

int DayView::colHdrHeight() const { return kColumnHeader; }

int DayView::minColWidth() const { return kMinColumn; }

void DayView::report(const std::exception& e) const
{
    // A clash that another desk made goes to onClashAppeared with the appointment's id when that
    // is set; everything else is shown as a failure under the scheduling log category.
    if (const auto* clash = dynamic_cast<const ClashAppeared*>(&e); clash && onClashAppeared) {
        onClashAppeared(clash->apptId());
        return;
    }
    showFailure(lcScheduling(), e);
}

DayGrid DayView::grid() const
{
    // The view's columns and settings gathered into one DayGrid value.
    DayGrid g;
    for (int c = 0; c < colCount(); ++c)
        g.columns.append({colSchedName(c), colSchedDate(c)});
    g.granularity = granularity();
    g.gridStart = gridStartTime();
    g.dayStart = dayStart();
    g.primeStart = primeTimeStart();
    g.primeEnd = primeTimeEnd();
    g.grouping = grouping() == Grouping::ByDate ? DayGrid::Grouping::ByDate : DayGrid::Grouping::ByResource;
    g.font = font();
    // When the widget reports no logical DPI, 96 is used.
    g.dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    g.rowHeaderWidth = rowHdrWidth();
    g.groupHeight = groupHdrHeight();
    g.columnHeight = colHdrHeight();
    g.minColumnWidth = minColWidth();
    return g;
}

} // namespace rw::sched
