/*
 * Draws and drives a scrollable day grid whose columns come from the template (one schedule over
 * several dates, or several schedules on one date) and whose rows run from the grid start to
 * midnight in steps of the increment. Setters store their value and then either repaint, mark the
 * layout stale through relayout, or rebuild the columns and ask the manager for the schedules they
 * need. layOut turns the loaded schedules into a cached list of Placed boxes; placed() rebuilds
 * that list only when it is stale, and painting, hit-testing, hints, the visit list and the tests'
 * accessors all read it. Mouse and keyboard handlers move the cell and appointment selection, and
 * every drop, resize or typed visit asks placeAccepted before it changes the appointment, with
 * failures shown by report. In-place editing uses a child line edit that eventFilter watches;
 * finishEditing ends it before the columns are rebuilt, before a scroll and before a new click or
 * edit.
 */
#include "scheduling/DaysView.h"

#include "database/DbError.h"
#include "platform/MessageService.h"
#include "scheduling/StatePictures.h"
#include "scheduling/core/Clashes.h"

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
// Milliseconds in a day; rowCount measures the grid's span against it.
constexpr int kMsPerDay = 86400000;
// timeOfMs clamps to this, so a time past midnight stays on the same day as 23:59:59.999 instead
// of wrapping round to 00:00.
constexpr int kLastMs = kMsPerDay - 1; // 23:59:59.999
// Header band heights and the narrowest column, in pixels: headerHeight sums the first two, and
// the Hdr and MinColWidth accessors hand all three to the printed day.
constexpr int kGroupHeader = 20;
constexpr int kColumnHeader = 30;
constexpr int kMinColumn = 90;

const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kTeal(0x00, 0x80, 0x80);
const QColor kFuchsia(0xff, 0x00, 0xff);
const QColor kClash(0xd0, 0x10, 0x10);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kOutsidePrime(0xee, 0xee, 0xee);
const QColor kHeader(0xe4, 0xe7, 0xec);

// An invalid time counts as midnight, so an unset time measures from 00:00 instead of failing.
int msOf(const QTime& t) { return t.isValid() ? t.msecsSinceStartOfDay() : 0; }
// Clamped before converting: a negative offset gives 00:00 and anything past the day gives
// 23:59:59.999, e.g. a 23:30 grid start plus two 30-minute rows (24:30) gives 23:59:59.999.
QTime timeOfMs(qint64 ms) { return QTime::fromMSecsSinceStartOfDay(int(qBound<qint64>(0, ms, qint64(kLastMs)))); }
QString hhmm(const QTime& t) { return t.toString(QStringLiteral("HH:mm")); }

// The part of an appointment that falls on one date, in milliseconds of that day.
std::pair<int, int> segmentOn(const TJvTFAppt* a, const QDate& date)
{
    // Only the start date begins at the start time and only the end date stops at the end time;
    // e.g. Mon 22:00 to Tue 02:00 gives Mon (22:00, 23:59:59.999) and Tue (00:00, 02:00), and a
    // date between them gets the whole day.
    const int start = date == a->StartDate() ? msOf(a->StartTime()) : 0;
    const int end = date == a->EndDate() ? msOf(a->EndTime()) : kLastMs;
    return {start, end};
}
} // namespace

TJvTFDays::TJvTFDays(TJvTFScheduleManager* manager, QWidget* parent) : QAbstractScrollArea(parent), m_manager(manager)
{
    // Before anything asks for its accessible interface (naming it does).
    installViewAccessibility();
    setObjectName(QStringLiteral("JvTFDays1"));
    setAccessibleName(tr("Day view"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    setFont(f);
    setFocusPolicy(Qt::StrongFocus);
    // Tracking lets mouseMoveEvent run with no button held, so the cursor can change over the
    // selected appointment's top and bottom edges.
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole viewport itself, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // After any manager change, a selected appointment the manager no longer finds by its ID is
    // dropped, and the layout is marked stale; the connection's context is this view, so it ends
    // with it.
    connect(m_manager, &TJvTFScheduleManager::changed, this, [this] {
        if (!m_selAppt.isNull() && !m_manager->findAppt(m_selAppt->ID()))
            m_selAppt = nullptr;
        relayout();
    });
}

// Gives back the schedules this view asked for through setNeeds in rebuildColumns.
TJvTFDays::~TJvTFDays() { m_manager->releaseNeeds(this); }

// ---- template -------------------------------------------------------------------

void TJvTFDays::setActiveTemplate(Template t)
{
    // The same template returns at once, so the selection and any in-place edit survive.
    if (t == m_template)
        return;
    m_template = t;
    rebuildColumns();
}

void TJvTFDays::setLinearName(const QString& name)
{
    // No equality check: setting the same name still rebuilds, which ends an in-place edit and
    // clears the cell selection.
    m_linearName = name;
    rebuildColumns();
}

void TJvTFDays::setLinearDayCount(int days)
{
    // A count of zero or below still gives one day, as long as a name is set.
    m_linearDayCount = qMax(1, days);
    rebuildColumns();
}

void TJvTFDays::setLinearStartDate(const QDate& date)
{
    if (date == m_linearStartDate)
        return;
    m_linearStartDate = date;
    rebuildColumns();
}

void TJvTFDays::setCompNames(const QStringList& names)
{
    m_compNames = names;
    rebuildColumns();
}

void TJvTFDays::setCompDate(const QDate& date)
{
    if (date == m_compDate)
        return;
    m_compDate = date;
    rebuildColumns();
}

void TJvTFDays::setGrouping(Grouping g)
{
    // Grouping changes only the header captions and how they merge, so a repaint is enough; the
    // columns and layout stay as they are.
    m_grouping = g;
    viewport()->update();
}

QDate TJvTFDays::currentDate() const
{
    return m_template == Template::agtLinear ? m_linearStartDate : m_compDate;
}

void TJvTFDays::setCurrentDate(const QDate& date)
{
    // An invalid date or the current one returns before onDateChanging, so neither callback runs.
    if (!date.isValid() || date == currentDate())
        return;
    // Runs while currentDate still gives the old date; if it throws, the date is left unchanged
    // and onDateChanged does not run.
    if (OnDateChanging)
        OnDateChanging(date);
    if (m_template == Template::agtLinear)
        setLinearStartDate(date);
    else
        setCompDate(date);
    // Runs after the columns have been rebuilt and their schedules requested.
    if (OnDateChanged)
        OnDateChanged(date);
}

void TJvTFDays::rebuildColumns()
{
    // A kept edit is written onto its appointment before the columns it was placed in change.
    finishEditing(true);
    QList<Column> cols;
    if (m_template == Template::agtLinear) {
        // Without a linear name the linear template has no columns at all.
        if (!m_linearName.isEmpty())
            for (int d = 0; d < m_linearDayCount; ++d)
                cols.append({m_linearName, m_linearStartDate.addDays(d)});
    } else {
        for (const QString& n : std::as_const(m_compNames))
            cols.append({n, m_compDate});
    }
    m_cols = cols;
    // The cell selection is cleared because a column index may now mean another schedule or date;
    // the selected appointment is kept.
    m_selAnchor = m_selEnd = QPoint(-1, -1);
    // One key per column, in column order; the same name twice in compNames gives the same key
    // twice.
    QList<SchedKey> keys;
    for (const Column& c : std::as_const(m_cols))
        keys.append({c.name, c.date});
    // Loading may fail; the columns stand, and show what was loaded.
    m_manager->setNeeds(this, keys);
    relayout();
}

// ---- rows -------------------------------------------------------------------------

void TJvTFDays::setGranularity(int minutes)
{
    // Bounded, then lowered until it divides 60: 7 gives 6, 45 gives 30, 0 gives 1, 90 gives 60.
    int m = qBound(1, minutes, 60);
    while (60 % m != 0)
        --m;
    // A value that rounds to the current increment changes nothing, and onGranularityChanged does
    // not run.
    if (m == m_granularity)
        return;
    m_granularity = m;
    // Row indexes stand for other times once the increment changes, so the cell selection goes.
    m_selAnchor = m_selEnd = QPoint(-1, -1);
    relayout();
    if (OnGranularityChanged)
        OnGranularityChanged(m_granularity);
}

void TJvTFDays::setGridStartTime(const QTime& t)
{
    // An invalid time puts the grid start at midnight.
    m_gridStart = t.isValid() ? t : QTime(0, 0);
    m_selAnchor = m_selEnd = QPoint(-1, -1);
    relayout();
}

void TJvTFDays::setDayStart(const QTime& t)
{
    // The day start only moves the line drawn across the grid, so a repaint is enough.
    m_dayStart = t;
    viewport()->update();
}

void TJvTFDays::setPrimeTime(const QTime& start, const QTime& end)
{
    m_primeStart = start;
    m_primeEnd = end;
    viewport()->update();
}

int TJvTFDays::rowCount() const
{
    // Rows from the grid start to midnight, rounded up: a 00:00 start at 30 minutes gives 48 rows;
    // a 07:10 start at 60 minutes spans 16 h 50 min and gives 17, the last one partial.
    const qint64 span = qint64(kMsPerDay) - msOf(m_gridStart);
    const qint64 step = qint64(m_granularity) * 60000;
    return int((span + step - 1) / step);
}

QTime TJvTFDays::RowStartTime(int row) const
{
    // Rows past midnight are capped by timeOfMs rather than wrapping to early morning.
    return timeOfMs(qint64(msOf(m_gridStart)) + qint64(row) * m_granularity * 60000);
}

QTime TJvTFDays::RowEndTime(int row) const
{
    // One increment later less one second: the 09:30 row at 30 minutes ends 09:59:59; a last
    // partial row's end is capped at 23:59:59.999.
    return timeOfMs(qint64(msOf(RowStartTime(row))) + qint64(m_granularity) * 60000 - 1000);
}

// ---- columns and selection ---------------------------------------------------------

QString TJvTFDays::colSchedName(int col) const { return col >= 0 && col < m_cols.size() ? m_cols[col].name : QString(); }

// An index outside the columns gives a null date, as colSchedName gives an empty name.
QDate TJvTFDays::colSchedDate(int col) const { return col >= 0 && col < m_cols.size() ? m_cols[col].date : QDate(); }

const TJvTFSched* TJvTFDays::colSchedule(int col) const
{
    // Null both for an index outside the columns and for a column whose schedule the manager has
    // not loaded.
    return col >= 0 && col < m_cols.size() ? m_manager->schedule(m_cols[col].name, m_cols[col].date) : nullptr;
}

bool TJvTFDays::HasSelection() const
{
    // Besides both corners being set, the larger corner must lie inside the current column and row
    // counts.
    return m_selAnchor.x() >= 0 && m_selEnd.x() >= 0 && SelEndCol() < colCount() && SelEndRow() < rowCount();
}

void TJvTFDays::setSelection(int col1, int row1, int col2, int row2)
{
    // Corners are clamped into the grid; with no columns the clamp gives column 0, which
    // HasSelection then rejects because 0 is not below colCount.
    m_selAnchor = QPoint(qBound(0, col1, colCount() - 1), qBound(0, row1, rowCount() - 1));
    m_selEnd = QPoint(qBound(0, col2, colCount() - 1), qBound(0, row2, rowCount() - 1));
    viewport()->update();
}

void TJvTFDays::clearSelection()
{
    m_selAnchor = m_selEnd = QPoint(-1, -1);
    viewport()->update();
}

void TJvTFDays::setSelAppt(TJvTFAppt* appt)
{
    // Neither touches the cell selection nor tells the visit list that the selection changed.
    m_selAppt = appt;
    viewport()->update();
}

// ---- geometry ----------------------------------------------------------------------

int TJvTFDays::rowHeight() const { return fontMetrics().height() + 6; }

int TJvTFDays::colWidth() const
{
    // At least 1 avoids dividing by zero without columns; columns share the width beyond the row
    // header but never go below kMinColumn, e.g. 700 px with 3 columns gives 212 each, with 8
    // columns 79, raised to 90 with a scroll bar for the rest.
    const int n = qMax(1, colCount());
    return qMax(kMinColumn, (viewport()->width() - rowHeaderWidth()) / n);
}

int TJvTFDays::headerHeight() const { return kGroupHeader + kColumnHeader; }

double TJvTFDays::yOf(const QTime& t) const
{
    // The time's offset from the grid start, in rows, times the row height: with a 06:00 start, 30
    // minutes and 20 px rows, 07:15 is 2.5 rows, 50 px; times before the grid start come out
    // negative.
    return (msOf(t) - msOf(m_gridStart)) / (m_granularity * 60000.0) * rowHeight();
}

QTime TJvTFDays::timeAt(double y) const
{
    // The inverse of yOf, capped by timeOfMs: in the same example y 50 gives back 07:15.
    return timeOfMs(qint64(msOf(m_gridStart) + y / rowHeight() * m_granularity * 60000.0));
}

QPoint TJvTFDays::origin() const
{
    // Grid (0, 0) sits just past the headers and moves left and up as the scroll bars move.
    return QPoint(rowHeaderWidth() - horizontalScrollBar()->value(), headerHeight() - verticalScrollBar()->value());
}

int TJvTFDays::colAt(int x) const
{
    const int gx = x - origin().x();
    // Points over the row header give -1 even where a scrolled column lies beneath it.
    if (x < rowHeaderWidth() || gx < 0)
        return -1;
    // Whole columns only: with 212 px columns, grid x 430 falls in column 2.
    const int c = gx / colWidth();
    return c < colCount() ? c : -1;
}

int TJvTFDays::rowAt(int y) const
{
    const int gy = y - origin().y();
    if (y < headerHeight() || gy < 0)
        return -1;
    const int r = gy / rowHeight();
    return r < rowCount() ? r : -1;
}

QRect TJvTFDays::cellRect(int col, int row) const
{
    const QPoint o = origin();
    // No bounds check: cells outside the grid or scrolled out of sight get rectangles outside the
    // viewport.
    return QRect(o.x() + col * colWidth(), o.y() + row * rowHeight(), colWidth(), rowHeight());
}

void TJvTFDays::updateScrollBars()
{
    // Each range is the grid's size less the part visible past the headers, and zero when the grid
    // fits.
    const int gridW = colCount() * colWidth();
    const int gridH = rowCount() * rowHeight();
    horizontalScrollBar()->setRange(0, qMax(0, gridW - (viewport()->width() - rowHeaderWidth())));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, qMax(0, gridH - (viewport()->height() - headerHeight())));
    verticalScrollBar()->setPageStep(viewport()->height());
    // One click on the bar's arrows scrolls one row.
    verticalScrollBar()->setSingleStep(rowHeight());
}

// Each column's appointments, side by side where they overlap: an appointment takes
// the first lane that is free at its start, and a group of overlapping ones shares the
// column's width by the lanes it needs.
// Changes come in bursts (a save sets the period, the text and the reminder, then posts):
// they only mark the layout, which is made once, when it is next needed.
void TJvTFDays::relayout()
{
    m_layoutDirty = true;
    // Scroll ranges depend only on counts and sizes, not on the layout, so they are set now.
    updateScrollBars();
    viewport()->update();
}

const QList<TJvTFDays::Placed>& TJvTFDays::placed() const
{
    // The layout is rebuilt only here, when something reads it after it was marked stale.
    if (m_layoutDirty)
        layOut();
    return m_placed;
}

void TJvTFDays::layOut() const
{
    // Clearing m_placed ends any pointer placedAt gave out earlier.
    m_layoutDirty = false;
    m_placed.clear();
    // A new version tells readers of visitsVersion that indexes from the previous layout no longer
    // hold.
    ++m_visitsVersion;
    const double width = colWidth();
    const double bottom = rowCount() * rowHeight();
    for (int c = 0; c < m_cols.size(); ++c) {
        // A column whose schedule is not loaded shows no boxes but keeps its place.
        const TJvTFSched* s = m_manager->schedule(m_cols[c].name, m_cols[c].date);
        if (!s)
            continue;
        struct Item
        {
            TJvTFAppt* appt;
            double y1, y2;
            int lane = 0;
        };
        QList<Item> items;
        for (TJvTFAppt* a : s->appts()) {
            const auto [startMs, endMs] = segmentOn(a, m_cols[c].date);
            if (endMs <= msOf(m_gridStart))
                continue; // ends above the grid's first row
            // A visit starting before the grid start begins at the top of row 0.
            const double y1 = qMax(0.0, yOf(timeOfMs(startMs)));
            // At least half a row tall and never past the grid's bottom: with 20 px rows at 30
            // minutes, 10:00-10:05 would be 3.3 px and is drawn 10 px high.
            const double y2 = qMin(bottom, qMax(y1 + rowHeight() / 2.0, yOf(timeOfMs(endMs))));
            items.append({a, y1, y2});
        }
        // Sorted by top so lanes can be handed out in one pass; std::sort is not stable, so boxes
        // with equal tops come in no fixed order.
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.y1 < b.y1; });
        for (qsizetype i = 0; i < items.size();) {
            // One group: items that overlap, directly or through each other.
            qsizetype j = i;
            double groupEnd = items[i].y2;
            QList<double> laneEnds;
            // The group grows while the next box starts above the group's lowest bottom: A 0-40, B
            // 20-60 and C 50-80 form one group though A and C never meet; a box starting at 80
            // begins a new one, as the test is strict.
            while (j < items.size() && (j == i || items[j].y1 < groupEnd)) {
                int lane = 0;
                // The first lane whose last box ends at or above this one's top: with A in lane 0
                // ending at 40, B at 20 takes lane 1 and C at 50 reuses lane 0, so the group has
                // two lanes.
                while (lane < laneEnds.size() && laneEnds[lane] > items[j].y1)
                    ++lane;
                if (lane == laneEnds.size())
                    laneEnds.append(items[j].y2);
                else
                    laneEnds[lane] = items[j].y2;
                items[j].lane = lane;
                groupEnd = qMax(groupEnd, items[j].y2);
                ++j;
            }
            // Every box of a group gets the same share, even those that overlap nothing else in
            // it.
            const double laneWidth = width / laneEnds.size();
            for (qsizetype k = i; k < j; ++k) {
                // Inset 2 px at each side and 1 px top and bottom so neighbouring boxes and grid
                // lines stay visible.
                Placed p = place(items[k].appt, c,
                                 QRectF(items[k].lane * laneWidth + 2, items[k].y1 + 1, laneWidth - 4,
                                        items[k].y2 - items[k].y1 - 2));
                // Whole periods are compared, so a visit over midnight clashes on both days.
                for (const TJvTFAppt* other : s->appts())
                    if (other != p.appt && overlaps(p.appt, other))
                        p.clashes << hhmm(other->StartTime()) + QLatin1Char('-') + hhmm(other->EndTime()) +
                                         QLatin1Char(' ') + other->Description();
                m_placed.append(p);
            }
            i = j;
        }
    }
}

TJvTFDays::Placed TJvTFDays::place(TJvTFAppt* a, int col, const QRectF& rect) const
{
    // The texts and the drawn-box cache start empty and are filled below or when first painted.
    Placed p{a, col, rect, {}, {}, {}, {}};
    const QFontMetrics fm(font());
    const QRectF text = rect.adjusted(3, 2, -3, -2);
    // The width the state pictures take: each picture plus a 2 px gap, plus 2 px; the first line
    // is cut to what remains.
    const int pictures = int(TJvTFScheduleManager::StateImageMap(a).size()) * (kStatePictureSize + 2) + 2;
    // A visit too short for two lines shows its text (the client's name) on its one line,
    // cut to fit; its hint holds the whole of it, and its place in the grid its times.
    const bool oneLine = text.height() < 2 * fm.height();
    const QString times = hhmm(a->StartTime()) + QLatin1Char('-') + hhmm(a->EndTime());
    // A one-line box with no description still shows its times.
    const QString first = oneLine && !a->Description().isEmpty() ? a->Description() : times;
    // Cut with an ellipsis here, once per layout, to the width left after the pictures.
    p.times.setText(fm.elidedText(first, Qt::ElideRight, qMax(0, int(text.width()) - pictures)));
    p.times.setTextFormat(Qt::PlainText);
    p.times.prepare(QTransform(), font());
    // Wrapped to the appointment's width; what does not fit below is cut off when drawn.
    p.text.setText(oneLine ? QString() : a->Description());
    p.text.setTextFormat(Qt::PlainText);
    // At least 1 so a box narrower than its padding still gets a positive wrap width.
    p.text.setTextWidth(qMax(1.0, text.width()));
    p.text.prepare(QTransform(), font());
    return p;
}

QList<std::pair<TJvTFAppt*, QRect>> TJvTFDays::apptRects() const
{
    QList<std::pair<TJvTFAppt*, QRect>> out;
    const QPoint o = origin();
    for (const Placed& p : placed())
        out.append({p.appt, p.rect.translated(o.x() + p.col * colWidth(), o.y()).toRect()});
    return out;
}

const TJvTFDays::Placed* TJvTFDays::placedAt(const QPoint& pos) const
{
    const QPoint o = origin();
    // Points over the headers hit nothing, even where a scrolled box lies underneath them.
    if (pos.x() < rowHeaderWidth() || pos.y() < headerHeight())
        return nullptr;
    // The selected appointment lies on top of the others.
    const Placed* found = nullptr;
    for (const Placed& p : placed())
        if (p.rect.translated(o.x() + p.col * colWidth(), o.y()).contains(pos)) {
            // Where boxes overlap, the selected one wins; otherwise the first in layout order.
            if (p.appt == m_selAppt)
                return &p;
            if (!found)
                found = &p;
        }
    return found;
}

// ---- painting ---------------------------------------------------------------------

void TJvTFDays::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    // The base colour fills what the grid does not cover, since the viewport is not cleared for
    // us.
    p.fillRect(viewport()->rect(), palette().base());
    const QPoint o = origin();
    p.save();
    // Clipped to the area past the headers so the scrolled grid cannot paint over them; the
    // headers are drawn last, on top.
    p.setClipRect(QRect(rowHeaderWidth(), headerHeight(), viewport()->width(), viewport()->height()));
    paintGrid(p, o, event->rect());
    // A dragged appointment's new place, outlined.
    if (m_dragStarted && m_selAppt && (m_drag == Drag::Moving)) {
        const int col = colAt(m_dragTo.x());
        if (col >= 0) {
            p.setPen(QPen(Qt::black, 1, Qt::DashLine));
            // The outline is one cell at the pointer's row, not the appointment's length; above
            // the grid the row falls back to 0.
            const QRect cell = cellRect(col, qMax(0, rowAt(m_dragTo.y())));
            p.drawRect(cell.adjusted(2, 0, -3, -1));
        }
    }
    p.restore();
    paintHeaders(p, o, viewport()->size());
}

void TJvTFDays::render(QPainter& p, const QSize& size) const
{
    // Printing uses the unscrolled origin, so it starts at the first row and column whatever the
    // view's scroll position.
    const QPoint o(rowHeaderWidth(), headerHeight());
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    p.save();
    p.setClipRect(QRect(rowHeaderWidth(), headerHeight(), size.width(), size.height()));
    // The clip is the whole page, so every row and box that fits is drawn.
    paintGrid(p, o, QRect(QPoint(0, 0), size));
    p.restore();
    paintHeaders(p, o, size);
}

void TJvTFDays::paintGrid(QPainter& p, const QPoint& o, const QRect& clip) const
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
        if (y > clip.bottom() || y + rh < clip.top())
            continue;
        const int t = msOf(RowStartTime(r));
        // Prime time is half-open: with 06:00-22:00 the 21:30 row is white and the 22:00 row grey.
        const bool prime = t >= primeStart && t < primeEnd;
        p.fillRect(QRect(o.x(), y, gridW, rh), prime ? Qt::white : kOutsidePrime);
    }
    if (HasSelection()) {
        const QRect a = cellRect(SelStartCol(), SelStartRow());
        const QRect b = cellRect(SelEndCol(), SelEndRow());
        // cellRect works in viewport coordinates; shifting by o - origin() moves the selection
        // onto the printed origin, and on screen the shift is zero.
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
        // Only drawn when the day starts after the grid's first row, so the line is never above
        // the grid.
        const int y = o.y() + int(yOf(m_dayStart));
        p.setPen(QPen(kNavy, 2));
        p.drawLine(o.x(), y, o.x() + gridW, y);
    }

    // Appointments: maroon on white; the selected one black on white with its handles.
    for (const Placed& pl : placed()) {
        const QRectF r = pl.rect.translated(o.x() + pl.col * cw, o.y());
        if (!r.intersects(clip))
            continue;
        if (pl.appt == m_selAppt) {
            paintAppt(p, pl, r, true);
            continue;
        }
        // std::exchange gives the old flag: a box's first drawing is direct, and only from the
        // second on is an image kept.
        if (!std::exchange(pl.drawn, true)) {
            paintAppt(p, pl, r, false);
            continue;
        }
        // Whole pixels from the box's corner keep its edges where direct drawing puts them.
        const QPoint at(int(std::floor(r.left())), int(std::floor(r.top())));
        const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        // The image is rebuilt when missing or when the device's pixel ratio differs from the one
        // it was made for, e.g. on another screen or when printing.
        if (pl.image.isNull() || !qFuzzyCompare(pl.image.devicePixelRatioF(), dpr)) {
            // Covers the box from its whole-pixel corner plus 2 px, so the pen and fractional
            // edges fit.
            const QSize size(int(std::ceil(r.right())) - at.x() + 2, int(std::ceil(r.bottom())) - at.y() + 2);
            QPixmap image(size * dpr);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            QPainter ip(&image);
            ip.setFont(font());
            // Drawn shifted by -at so the box keeps the same sub-pixel offset inside the image as
            // on the device.
            paintAppt(ip, pl, r.translated(-at), false);
            ip.end();
            pl.image = image;
        }
        p.drawPixmap(at, pl.image);
    }
}

void TJvTFDays::paintAppt(QPainter& p, const Placed& pl, const QRectF& r, bool selected) const
{
    const QFontMetrics fm(font());
    const QColor ink = selected ? Qt::black : kMaroon;
    // The box is filled white first so grid lines and selected cells do not show through it.
    p.fillRect(r, Qt::white);
    p.setPen(QPen(ink, selected ? 2 : 1));
    p.drawRect(r);
    if (!pl.clashes.isEmpty()) {
        // A clash: a red edge down the left and a red mark in the top right corner.
        p.fillRect(QRectF(r.left(), r.top(), 4, r.height()), kClash);
        // A 12 px square, 1 px in from the top and right edges.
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
    // The pictures start at the text's left edge and each take kStatePictureSize + 2, the same
    // width place subtracted before cutting the first line.
    int x = int(text.left());
    for (TJvTFScheduleManager::StateImage pic : TJvTFScheduleManager::StateImageMap(pl.appt)) {
        p.drawPixmap(x, int(text.top()) + 1, statePicture(pic));
        x += kStatePictureSize + 2;
    }
    p.setPen(ink);
    // The first line follows the pictures, with 2 px between.
    p.drawStaticText(QPointF(x + 2, text.top()), pl.times);
    p.save();
    // The wrapped text is clipped to the inner box, so lines that do not fit are cut off at its
    // bottom.
    p.setClipRect(text, Qt::IntersectClip);
    // The wrapped text starts one font line below the top.
    p.drawStaticText(QPointF(text.left(), text.top() + fm.height()), pl.text);
    p.restore();
    if (selected) {
        // Handles are marked at the middle of the top and bottom edges, though mousePressEvent
        // takes a press within 4 px of either edge anywhere across the box.
        const QPointF top((r.left() + r.right()) / 2, r.top());
        const QPointF bottom((r.left() + r.right()) / 2, r.bottom());
        for (const QPointF& h : {top, bottom})
            p.fillRect(QRectF(h.x() - 3, h.y() - 3, 6, 6), kFuchsia);
    }
}

void TJvTFDays::paintHeaders(QPainter& p, const QPoint& o, const QSize& area) const
{
    const int width = area.width();
    const int cw = colWidth();
    const QLocale locale;
    p.setFont(font());
    // The corner, the group row and the column row.
    p.fillRect(QRect(0, 0, width, headerHeight()), kHeader);
    p.setPen(QPen(Qt::black, 0));
    // With resource grouping the group row shows schedule names and each column its date;
    // otherwise the other way round.
    auto groupKey = [&](int c) {
        return m_grouping == Grouping::grResource ? m_cols[c].name : locale.toString(m_cols[c].date, QLocale::ShortFormat);
    };
    p.save();
    p.setClipRect(QRect(rowHeaderWidth(), 0, width - rowHeaderWidth(), headerHeight()));
    for (int c = 0; c < colCount();) {
        int end = c;
        // Only neighbouring columns with equal keys merge: in the linear template grouped by
        // resource every column has the same name, so one group spans all days.
        while (end + 1 < colCount() && groupKey(end + 1) == groupKey(c))
            ++end;
        const QRect g(o.x() + c * cw, 0, (end - c + 1) * cw, kGroupHeader);
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.drawRect(g);
        p.drawText(g.adjusted(4, 0, -4, 0), Qt::AlignCenter, groupKey(c));
        p.setFont(font());
        for (int k = c; k <= end; ++k) {
            const QRect h(o.x() + k * cw, kGroupHeader, cw, kColumnHeader);
            p.drawRect(h);
            const QString caption = m_grouping == Grouping::grResource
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
    // 1 << 20 serves as a height beyond any viewport, so the band runs to the bottom.
    p.setClipRect(QRect(0, headerHeight(), rowHeaderWidth(), 1 << 20));
    p.fillRect(QRect(0, headerHeight(), rowHeaderWidth(), 1 << 20), kHeader);
    QFont large = font();
    large.setPointSize(font().pointSize() + 4);
    QFont small = font();
    small.setPointSize(qMax(6, font().pointSize() - 2));
    // The whole day has many rows, but only those in sight are drawn, from texts laid
    // out once.
    auto text = [this](const QString& s, const QFont& f) -> const QStaticText& {
        // The point size is part of the key so the same digits at the large and small sizes are
        // kept apart.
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
        // Rows wholly above the header or below the area are skipped.
        if (y + rh < headerHeight() || y > area.height())
            continue;
        const QTime t = RowStartTime(r);
        // Hour lines run across the whole header; other rows get a line across its right half
        // only.
        p.drawLine(t.minute() == 0 ? 0 : rowHeaderWidth() / 2, y, rowHeaderWidth(), y);
        if (t.minute() == 0) {
            p.setFont(large);
            const QStaticText& hour = text(QString::number(t.hour()), large);
            // The hour ends 4 px right of the header's middle.
            p.drawStaticText(QPointF(4 + rowHeaderWidth() / 2 - hour.size().width(), y), hour);
        }
        p.setFont(small);
        // Minutes are two digits, zero-padded: 5 becomes "05".
        p.drawStaticText(QPointF(rowHeaderWidth() / 2 + 6, y + 1),
                         text(QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0')), small));
    }
    p.restore();
    p.setPen(QPen(Qt::black, 0));
    // Drawn after the restore, without the clip, so the separators lie over both bands.
    p.drawLine(rowHeaderWidth(), 0, rowHeaderWidth(), 1 << 20);
    p.drawLine(0, headerHeight(), width, headerHeight());
    p.setFont(font());
}

void TJvTFDays::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Column width and scroll ranges depend on the viewport's size.
    relayout();
    // A scroll waiting for a size may now run.
    applyPendingScroll();
}

void TJvTFDays::scrollContentsBy(int, int)
{
    // The editor is a child placed over the box's old position, so a scroll ends the edit, keeping
    // its text.
    finishEditing(true);
    // The whole viewport is repainted because the grid origin has moved.
    viewport()->update();
}

void TJvTFDays::scrollToTime(const QTime& t)
{
    // A later call replaces a scroll still waiting; it runs now if the view can, else on show or
    // resize.
    m_pendingScroll = t;
    applyPendingScroll();
}

// The vertical scroll value is the grid y at the top of the visible rows.
QTime TJvTFDays::topTime() const { return timeAt(verticalScrollBar()->value()); }

// Until the view has been laid out its scroll range is empty: the scroll waits for it.
void TJvTFDays::applyPendingScroll()
{
    if (!m_pendingScroll || !isVisible() || viewport()->height() <= 0)
        return;
    updateScrollBars();
    // setValue keeps within the range, so a late time stops at the bottom of the scroll range.
    verticalScrollBar()->setValue(int(std::lround(yOf(*m_pendingScroll))));
    // Cleared so later resizes do not scroll back to it.
    m_pendingScroll.reset();
}

void TJvTFDays::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    applyPendingScroll();
}

// Tab and Shift+Tab go from visit to visit; past the last (or before the first) they
// leave the view as usual.
bool TJvTFDays::focusNextPrevChild(bool next)
{
    // While an edit is open, Tab moves focus as usual; the editor losing focus then ends the edit.
    if (!m_editor) {
        const int count = visitCount();
        const int current = selectedVisit();
        // With no visit selected, Tab goes to the first and Shift+Tab to the last; e.g. 5 visits
        // with the last selected, Tab gives 5, out of range, and focus leaves the view.
        const int to = current < 0 ? (next ? 0 : count - 1) : current + (next ? 1 : -1);
        if (count > 0 && to >= 0 && to < count) {
            selectVisit(to);
            return true;
        }
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

TJvTFAppt* TJvTFDays::visitAtCell(int col, int row) const
{
    // The cell's middle in grid y; a box counts if it reaches within 1 px of it.
    const double y = (row + 0.5) * rowHeight();
    TJvTFAppt* found = nullptr;
    for (const Placed& p : placed()) {
        if (p.col != col || y < p.rect.top() - 1 || y > p.rect.bottom() + 1)
            continue;
        // The selected appointment is preferred, so moving among cells it covers keeps it
        // selected.
        if (p.appt == m_selAppt)
            return p.appt;
        if (!found)
            found = p.appt;
    }
    return found;
}

// ---- the visits, one by one ---------------------------------------------------------

int TJvTFDays::visitCount() const { return int(placed().size()); }

QString TJvTFDays::visitName(int index) const
{
    const QList<Placed>& all = placed();
    if (index < 0 || index >= all.size())
        return {};
    const TJvTFAppt* a = all[index].appt;
    // The name is made from the start time, end time and description.
    return visitText(hhmm(a->StartTime()), hhmm(a->EndTime()), a->Description());
}

QString TJvTFDays::visitDescription(int index) const
{
    const QList<Placed>& all = placed();
    if (index < 0 || index >= all.size())
        return {};
    const Placed& p = all[index];
    const QLocale locale;
    // The column's schedule and long date, then the visit's dates when it spans several, then its
    // clashes.
    QString d = m_cols[p.col].name + QStringLiteral(", ") + locale.toString(m_cols[p.col].date, QLocale::LongFormat);
    const TJvTFAppt* a = p.appt;
    if (a->StartDate() != a->EndDate())
        d += QStringLiteral(", ") + tr("from %1 to %2")
                                        .arg(locale.toString(a->StartDate(), QLocale::ShortFormat),
                                             locale.toString(a->EndDate(), QLocale::ShortFormat));
    if (!p.clashes.isEmpty())
        d += QStringLiteral(", ") + tr("Clashes with: %1").arg(p.clashes.join(QStringLiteral("; ")));
    return d;
}

QRect TJvTFDays::visitRect(int index) const
{
    const QList<Placed>& all = placed();
    if (index < 0 || index >= all.size())
        return {};
    const Placed& p = all[index];
    // Into scroll area coordinates and clipped to the widget: a visit scrolled out of sight gives
    // an empty rectangle.
    const QRect r = p.rect.translated(origin().x() + p.col * colWidth(), origin().y()).toRect();
    return QRect(viewport()->mapTo(this, r.topLeft()), r.size()).intersected(rect());
}

// The selected appointment where the selected cells are, else wherever it shows first.
int TJvTFDays::selectedVisit() const
{
    if (m_selAppt.isNull())
        return -1;
    const QList<Placed>& all = placed();
    int first = -1;
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].appt != m_selAppt)
            continue;
        // An appointment shown in several columns (shared, or over several days) is found at the
        // column holding the selection anchor.
        if (HasSelection() && all[i].col == m_selAnchor.x())
            return i;
        if (first < 0)
            first = i;
    }
    return first;
}

void TJvTFDays::selectVisit(int index)
{
    const QList<Placed>& all = placed();
    if (index < 0 || index >= all.size())
        return;
    finishEditing(true);
    const Placed p = all[index];
    // The row from the box's top; a box clamped at the grid top gives row 0.
    const int row = qBound(0, int(p.rect.top() / rowHeight()), rowCount() - 1);
    m_selAnchor = m_selEnd = QPoint(p.col, row);
    m_selAppt = p.appt;
    // Into view: its start, with a row above it.
    const int shownRows = viewport()->height() - headerHeight();
    const int y = int(p.rect.top());
    // Scrolls when the top is above the view or within a row of its bottom, leaving one row above
    // it.
    if (y < verticalScrollBar()->value() || y > verticalScrollBar()->value() + shownRows - rowHeight())
        verticalScrollBar()->setValue(qMax(0, y - rowHeight()));
    const int x = p.col * colWidth();
    const int shownWidth = viewport()->width() - rowHeaderWidth();
    // Scrolls when any part of the column is out of sight horizontally.
    if (x < horizontalScrollBar()->value() || x + colWidth() > horizontalScrollBar()->value() + shownWidth)
        horizontalScrollBar()->setValue(x);
    viewport()->update();
    // Reports the index as selectedVisit finds it now, which prefers the anchor's column.
    visitSelectionChanged(this, selectedVisit());
}

void TJvTFDays::openVisit(int index)
{
    // Selected first, so onOpenAppt finds it as the selected appointment.
    selectVisit(index);
    if (m_selAppt && OnOpenAppt)
        OnOpenAppt();
}

// ---- mouse --------------------------------------------------------------------------

void TJvTFDays::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // A click keeps the open edit's text before anything under it moves.
    finishEditing(true);
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    m_pressPos = pos;
    m_dragStarted = false;
    const int col = colAt(pos.x()), row = rowAt(pos.y());
    const Placed* hit = placedAt(pos);
    if (hit && hit->appt == m_selAppt) {
        const QRectF r = hit->rect.translated(origin().x() + hit->col * colWidth(), origin().y());
        // Only the selected appointment can be resized: within 4 px of its top or bottom edge; a
        // first click on another box selects it for moving.
        if (std::abs(pos.y() - r.top()) <= 4)
            m_drag = Drag::SizingStart;
        else if (std::abs(pos.y() - r.bottom()) <= 4)
            m_drag = Drag::SizingEnd;
        else
            m_drag = Drag::Moving;
    } else if (hit) {
        m_drag = Drag::Moving;
    } else {
        // A press outside both boxes and cells starts nothing.
        m_drag = col >= 0 && row >= 0 ? Drag::Selecting : Drag::None;
    }
    if (hit) {
        m_selAppt = hit->appt;
        // Where in the appointment it was taken, in seconds from its start.
        const QDateTime at(colSchedDate(hit->col), timeAt(pos.y() - origin().y()), Qt::UTC);
        m_grabOffset = double(hit->appt->start().secsTo(at));
    } else if (m_drag == Drag::Selecting) {
        // A press on an empty cell drops the selected appointment; a press outside the grid keeps
        // it.
        m_selAppt = nullptr;
    }
    if (col >= 0 && row >= 0) {
        m_selAnchor = m_selEnd = QPoint(col, row);
        if (event->modifiers() & Qt::ShiftModifier && HasSelection())
            m_selEnd = QPoint(col, row);
    }
    viewport()->update();
    // The visit list hears of the selection only when a box was hit.
    if (hit)
        visitSelectionChanged(this, selectedVisit());
}

void TJvTFDays::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag == Drag::None) {
        const Placed* hit = placedAt(pos);
        bool onHandle = false;
        if (hit && hit->appt == m_selAppt) {
            const QRectF r = hit->rect.translated(origin().x() + hit->col * colWidth(), origin().y());
            // The same 4 px band as mousePressEvent, so the cursor shows where a press would
            // resize.
            onHandle = std::abs(pos.y() - r.top()) <= 4 || std::abs(pos.y() - r.bottom()) <= 4;
        }
        viewport()->setCursor(onHandle ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    // A plain click that moves less than the platform's drag distance never drops or resizes.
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

void TJvTFDays::mouseReleaseEvent(QMouseEvent* event)
{
    // Drag state is reset before acting, so a failing drop cannot leave a drag in progress.
    const Drag drag = std::exchange(m_drag, Drag::None);
    const bool started = std::exchange(m_dragStarted, false);
    const QPoint pos = event->position().toPoint();
    try {
        // A cell selection needs nothing on release: mouseMoveEvent already moved its end.
        if (drag == Drag::Moving && started && m_selAppt)
            drop(pos, event->modifiers() & Qt::ControlModifier);
        else if ((drag == Drag::SizingStart || drag == Drag::SizingEnd) && started && m_selAppt)
            resizeTo(pos, drag == Drag::SizingStart);
    } catch (const std::exception& e) {
        report(e);
    }
    viewport()->update();
}

void TJvTFDays::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Clearing the drag keeps the release that follows a double click from dropping.
    m_drag = Drag::None;
    if (OnDblClick)
        OnDblClick();
}

// The appointment dropped at pos: shared with that column's schedule (Ctrl held), or
// moved there with its length kept, off the schedule it was taken from and onto the one
// dropped on, in the same place of its list (the first is its client's employee's).
void TJvTFDays::drop(const QPoint& pos, bool share)
{
    const int col = colAt(pos.x());
    const int fromCol = colAt(m_pressPos.x());
    // Both the press and the release must fall on a column.
    if (col < 0 || fromCol < 0)
        return;
    TJvTFAppt* a = m_selAppt;
    const QString to = m_cols[col].name, from = m_cols[fromCol].name;
    if (share) {
        // A schedule already in the list changes nothing and is not asked; sharing keeps the
        // period.
        if (a->ScheduleNames().contains(to) || !placeAccepted(a, {to}, a->start(), a->end()))
            return;
        a->AddScheduleName(to);
        return;
    }
    const qint64 length = a->start().secsTo(a->end());
    // The start is the pointer's time less the grab offset, so the point taken stays under the
    // pointer.
    QDateTime start = QDateTime(m_cols[col].date, timeAt(pos.y() - origin().y()), Qt::UTC).addSecs(qint64(-m_grabOffset));
    // Starts on a row's start.
    const int step = m_granularity * 60000;
    const int fromGrid = msOf(start.time()) - msOf(m_gridStart);
    // Snapped down to a row start: with a 00:00 grid start and 30 minutes, a pointer at 10:40 and
    // a 45-minute offset give 09:55, snapped to 09:30.
    start.setTime(timeOfMs(msOf(m_gridStart) + qint64(std::floor(double(fromGrid) / step)) * step));
    // The length is kept, so the end follows the start, across midnight if need be.
    const QDateTime end = start.addSecs(length);
    QStringList names = a->ScheduleNames();
    if (to != from) {
        // The schedule left is swapped for the new one in place, keeping the order: [A, B] moved
        // from A to C gives [C, B]; moved from A to B gives [B].
        const qsizetype at = names.indexOf(from);
        if (names.contains(to) || at < 0)
            names.removeAll(from);
        else
            names[at] = to;
        if (!names.contains(to))
            names.append(to);
    }
    // Dropped back where it was: nothing is asked or changed.
    if (start == a->start() && names == a->ScheduleNames())
        return;
    if (!placeAccepted(a, names, start, end))
        return;
    // The period and the names change inside one BeginChange and EndChange; EndChange also runs
    // when a step throws, before the failure goes on.
    a->BeginChange();
    try {
        a->SetPeriod(start.date(), start.time(), end.date(), end.time());
        if (names != a->ScheduleNames())
            a->ReplaceScheduleNames(names);
    } catch (...) {
        a->EndChange();
        throw;
    }
    a->EndChange();
}

// The start or the end moved to the row dropped on, in the column dropped on.
void TJvTFDays::resizeTo(const QPoint& pos, bool startEdge)
{
    int col = colAt(pos.x());
    if (col < 0)
        col = colAt(m_pressPos.x());
    if (col < 0)
        return;
    int row = rowAt(pos.y());
    if (row < 0)
        row = pos.y() < headerHeight() ? 0 : rowCount() - 1;
    TJvTFAppt* a = m_selAppt;
    const QDate date = m_cols[col].date;
    QDateTime start = a->start(), end = a->end();
    // The start goes to the row's start and the end to the row's end on the column's date: an end
    // dropped on the 10:30 row at 30 minutes becomes 10:59:59.
    if (startEdge)
        start = QDateTime(date, RowStartTime(row), Qt::UTC);
    else
        end = QDateTime(date, RowEndTime(row), Qt::UTC);
    // Only a longer visit can make a new clash; a refused period is refused by the rule.
    if ((start < a->start() || end > a->end()) && start < end && !placeAccepted(a, a->ScheduleNames(), start, end))
        return;
    // The same BeginChange and EndChange pair as drop is not used here: only the period changes.
    a->SetPeriod(start.date(), start.time(), end.date(), end.time());
}

bool TJvTFDays::placeAccepted(const TJvTFAppt* appt, const QStringList& names, const QDateTime& start,
                              const QDateTime& end) const
{
    // With no callback set every place is accepted.
    if (!OnConfirmPlace)
        return true;
    // Asked from paths that cannot carry a failure on (a scroll ending an in-place edit):
    // a look-up that fails is said here, and the change is not made.
    try {
        return OnConfirmPlace(appt, names, start, end);
    } catch (const std::exception& e) {
        report(e);
        return false;
    }
}

// ---- keyboard ----------------------------------------------------------------------

void TJvTFDays::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    try {
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
            // With no columns the arrows do nothing and are not passed on.
            if (colCount() == 0)
                return;
            // With no selection the first arrow lands on column 0 at the prime-time start row
            // without moving, e.g. 06:00 on a 00:00 grid at 30 minutes is row 12.
            QPoint at = HasSelection() ? m_selEnd : QPoint(0, int(yOf(m_primeStart) / rowHeight()));
            if (HasSelection()) {
                at += key == Qt::Key_Left    ? QPoint(-1, 0)
                      : key == Qt::Key_Right ? QPoint(1, 0)
                      : key == Qt::Key_Up    ? QPoint(0, -1)
                                             : QPoint(0, 1);
            }
            // Kept inside the grid, so an arrow at an edge stays where it is.
            at = QPoint(qBound(0, at.x(), colCount() - 1), qBound(0, at.y(), rowCount() - 1));
            // Shift extends only a selection that already exists; otherwise it moves like a plain
            // arrow.
            const bool extending = (event->modifiers() & Qt::ShiftModifier) && HasSelection();
            if (!extending)
                m_selAnchor = at;
            m_selEnd = at;
            // The visit under the cell is the one selected: moving within it keeps it.
            m_selAppt = extending ? nullptr : visitAtCell(at.x(), at.y());
            // Reported on every arrow, whether or not the selected visit changed.
            visitSelectionChanged(this, selectedVisit());
            // Keep the moving corner in view.
            const QRect cell = cellRect(at.x(), at.y());
            // Scrolls just far enough to bring the cell below the header or above the bottom;
            // there is no horizontal scroll here.
            if (cell.top() < headerHeight())
                verticalScrollBar()->setValue(verticalScrollBar()->value() - (headerHeight() - cell.top()));
            else if (cell.bottom() > viewport()->height())
                verticalScrollBar()->setValue(verticalScrollBar()->value() + cell.bottom() - viewport()->height());
            viewport()->update();
            return;
        }
        // With an appointment selected Enter opens it, whatever cells are selected.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_selAppt) {
            if (OnOpenAppt)
                OnOpenAppt();
            return;
        }
        // Enter on selected cells makes a visit there, as a double click does.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && HasSelection()) {
            if (OnDblClick)
                OnDblClick();
            return;
        }
        // F2 starts with the current description in the editor.
        if (key == Qt::Key_F2 && m_selAppt) {
            startEditing(m_selAppt, m_selAppt->Description(), false);
            return;
        }
        const QString text = event->text();
        // Only a printable character with no Ctrl or Alt, over selected cells with no appointment
        // selected.
        if (!text.isEmpty() && text.front().isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            HasSelection() && !m_selAppt) {
            // Typing over selected cells makes a new appointment there.
            TJvTFAppt* a = m_manager->MakeAppt();
            // setPersistent(true) here and setPersistent(false) in finishEditing bracket the typed
            // visit.
            a->setPersistent(true);
            // This change stays open while the text is typed; finishEditing closes it for a kept
            // visit or disposes of the appointment.
            a->BeginChange();
            QTime end = RowEndTime(SelEndRow());
            // From the first selected row on the first column's date to the last row on the last
            // column's date, so in the linear template a selection over three days makes one visit
            // over three days.
            a->SetPeriod(colSchedDate(SelStartCol()), RowStartTime(SelStartRow()), colSchedDate(SelEndCol()), end);
            for (int c = SelStartCol(); c <= SelEndCol(); ++c)
                a->AddScheduleName(m_cols[c].name);
            m_selAppt = a;
            // The key typed becomes the editor's first character.
            startEditing(a, text, true);
            return;
        }
    } catch (const std::exception& e) {
        report(e);
        return;
    }
    // Keys not used here go to the scroll area, e.g. Page Up and Page Down.
    QAbstractScrollArea::keyPressEvent(event);
}

// ---- editing in place ---------------------------------------------------------------

void TJvTFDays::startEditing(TJvTFAppt* appt, const QString& first, bool isNew)
{
    // An earlier edit ends first, keeping its text.
    finishEditing(true);
    m_editing = appt;
    m_editingNew = isNew;
    // Marks the layout stale; apptRects below rebuilds it, so a new appointment has a box to place
    // the editor over.
    relayout();
    QRect where;
    for (const auto& [a, r] : apptRects())
        if (a == appt)
            where = r;
    // Without a box, e.g. on a schedule not loaded, the editor covers the selected cells, or else
    // the first cell shown.
    if (where.isNull() && HasSelection())
        where = QRect(cellRect(SelStartCol(), SelStartRow()).topLeft(), cellRect(SelEndCol(), SelEndRow()).bottomRight());
    m_editor = new QLineEdit(viewport());
    m_editor->setObjectName(QStringLiteral("ApptTextEditor"));
    m_editor->setAccessibleName(tr("Appointment text"));
    m_editor->setGeometry(where.isNull() ? QRect(rowHeaderWidth(), headerHeight(), colWidth(), rowHeight())
                                         : QRect(where.left(), where.top(), where.width(), qMax(rowHeight(), 24)));
    m_editor->setText(first);
    m_editor->show();
    m_editor->setFocus();
    // Installed last so Escape, Enter and losing focus reach eventFilter.
    m_editor->installEventFilter(this);
}

void TJvTFDays::finishEditing(bool keep)
{
    if (!m_editor)
        return;
    // m_editor is cleared first, so a call from the editor losing focus while it is hidden returns
    // at once.
    QLineEdit* editor = std::exchange(m_editor, nullptr);
    editor->removeEventFilter(this);
    editor->hide();
    editor->setObjectName(QString());
    // Deleted later, not at once, because this may run inside the editor's own event handling.
    editor->deleteLater();
    TJvTFAppt* a = m_editing;
    const bool isNew = std::exchange(m_editingNew, false);
    m_editing = nullptr;
    // The appointment may have gone while its text was typed; then only the editor is removed.
    if (!a)
        return;
    if (!keep) {
        // A new appointment given up goes without a trace.
        if (isNew) {
            m_selAppt = nullptr;
            m_manager->dispose(a);
        }
        return;
    }
    // A new visit is asked about only now, with its final place; a refusal disposes of it.
    if (isNew && !placeAccepted(a, a->ScheduleNames(), a->start(), a->end())) {
        m_selAppt = nullptr;
        m_manager->dispose(a);
        return;
    }
    // The editor still exists here, so its text can be read after hiding.
    a->setDescription(editor->text());
    if (isNew) {
        // For a new visit EndChange closes the change keyPressEvent opened, so the period,
        // schedules and text arrive together; an existing one only gets its text.
        a->setPersistent(false);
        a->EndChange();
    }
}

bool TJvTFDays::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        try {
            // Escape discards: a new visit is disposed of, an existing one keeps its old text.
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                finishEditing(false);
                // Focus goes back to the view so the keys work on the grid again.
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
            // Losing focus keeps the text; the event is not consumed.
            if (event->type() == QEvent::FocusOut)
                finishEditing(true);
        } catch (const std::exception& e) {
            report(e);
        }
        // Other events go on to the editor itself.
        return false;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

QString TJvTFDays::hintAt(const QPoint& pos) const
{
    QString tip;
    if (const Placed* hit = placedAt(pos)) {
        const TJvTFAppt* a = hit->appt;
        const QLocale locale;
        // Start date and time, end date and time, then the description on a line of its own.
        tip = QStringLiteral("%1 %2 - %3 %4\n%5")
                  .arg(locale.toString(a->StartDate(), QLocale::ShortFormat), hhmm(a->StartTime()),
                       locale.toString(a->EndDate(), QLocale::ShortFormat), hhmm(a->EndTime()), a->Description());
        // A shared appointment lists every schedule it is on.
        if (a->IsShared())
            tip += QLatin1Char('\n') + tr("Shared with: %1").arg(a->ScheduleNames().join(QStringLiteral(", ")));
        if (!hit->clashes.isEmpty())
            tip += QLatin1Char('\n') + tr("Clashes with: %1").arg(hit->clashes.join(QStringLiteral("; ")));
    } else if (HasSelection()) {
        const int col = colAt(pos.x()), row = rowAt(pos.y());
        // Over the selected cells the hint gives their time range.
        if (col >= SelStartCol() && col <= SelEndCol() && row >= SelStartRow() && row <= SelEndRow())
            tip = hhmm(RowStartTime(SelStartRow())) + QStringLiteral(" - ") + hhmm(RowEndTime(SelEndRow()));
    }
    return tip;
}

QStringList TJvTFDays::shownTextOf(const TJvTFAppt* appt, int col) const
{
    for (const Placed& p : placed())
        if (p.appt == appt && p.col == col) {
            // The first line is the cut text place made: times, or the description in a one-line
            // box.
            QStringList lines{p.times.text()};
            if (!p.text.text().isEmpty())
                lines << p.text.text();
            return lines;
        }
    return {};
}

QStringList TJvTFDays::clashesOf(const TJvTFAppt* appt, int col) const
{
    for (const Placed& p : placed())
        if (p.appt == appt && p.col == col)
            return p.clashes;
    return {};
}

bool TJvTFDays::viewportEvent(QEvent* event)
{
    // The hint is handled here; an empty one hides any hint shown, and the event is always
    // consumed.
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

// The sizes the printed day copies, in the view's own pixels.
int TJvTFDays::RowHdrWidth() const { return rowHeaderWidth(); }

int TJvTFDays::GroupHdrHeight() const { return kGroupHeader; }

int TJvTFDays::ColHdrHeight() const { return kColumnHeader; }

int TJvTFDays::MinColWidth() const { return kMinColumn; }

void TJvTFDays::report(const std::exception& e) const
{
    // Schedule and database errors show their own text; any other exception shows its what() read
    // in the local encoding.
    if (const auto* s = dynamic_cast<const ScheduleError*>(&e))
        Messages::error(s->text());
    else if (const auto* d = dynamic_cast<const DbError*>(&e))
        Messages::error(d->text());
    else
        Messages::error(QString::fromLocal8Bit(e.what()));
}

} // namespace rw::sched
