/*
 * A widget that paints a Sunday-first grid of schedule visits: one row of seven days for a week,
 * or six rows for a month. redraw tells the ScheduleManager every schedule name and date it shows
 * through setNeeds, and the manager's changed signal marks the layout stale and repaints.
 * entriesOf gathers one day's visits with their clashes. lines() lays those out into a cached list
 * for the current size, which painting, hit testing, keyboard and Tab navigation and the per-visit
 * accessors all index. The selection is an appointment plus a date, so a visit shown on several
 * days is selected on only one of them.
 */
#include "scheduling/GlanceView.h"

#include "dataui/Colours.h"
#include "scheduling/core/Clashes.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>

#include <cmath>

namespace rw::sched {

namespace {
// Pixel gap between lines in a day cell; lineAt also gives each line half of it above and half
// below, so a click in the gap still hits a line.
constexpr int kLineSpacing = 2;
// Indexed by column 0 to 6 in paintEvent, which must match the order dates() produces.
const char* kDayLetters = "SMTWTFS"; // the week starts on Sunday

// 24-hour time, for example 09:05 or 17:30.
QString hhmm(const QTime& t) { return t.toString(QStringLiteral("HH:mm")); }
} // namespace

GlanceView::GlanceView(Span span, ScheduleManager* manager, QWidget* parent)
    : QWidget(parent), m_span(span), m_manager(manager)
{
    // Before anything asks for its accessible interface (naming it does).
    installViewAccessibility();
    setObjectName(span == Span::Week ? QStringLiteral("JvTFWeeks1") : QStringLiteral("JvTFMonths1"));
    setAccessibleName(span == Span::Week ? tr("Week view") : tr("Month view"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    setFont(f);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // A data change only marks the layout stale; the names and dates shown are unchanged, so the
    // needs registered in redraw still hold.
    connect(m_manager, &ScheduleManager::changed, this, [this] {
        m_linesDirty = true;
        update();
    });
}

// Pairs with the setNeeds call in redraw; both are keyed by this view's pointer.
GlanceView::~GlanceView() { m_manager->releaseNeeds(this); }

void GlanceView::setScheduleNames(const QStringList& names)
{
    m_names = names;
    redraw();
}

void GlanceView::setDisplayDate(const QDate& date)
{
    // An invalid or unchanged date is ignored, so no needless re-registration or relayout happens.
    if (!date.isValid() || date == m_displayDate)
        return;
    m_displayDate = date;
    redraw();
}

QList<QDate> GlanceView::dates() const
{
    QDate first;
    int days = 7;
    if (m_span == Span::Week) {
        // dayOfWeek gives 1 for Monday through 7 for Sunday, so % 7 makes Sunday 0. For a
        // Wednesday (3), this steps back 3 days to the Sunday.
        first = m_displayDate.addDays(-(m_displayDate.dayOfWeek() % 7));
    } else {
        const QDate firstOfMonth(m_displayDate.year(), m_displayDate.month(), 1);
        // Backs up to the Sunday on or before the 1st. Six weeks always cover the month: the 1st
        // on a Saturday steps back 6 days, and 6 + 31 = 37 days, which is at most 42.
        first = firstOfMonth.addDays(-(firstOfMonth.dayOfWeek() % 7));
        days = 42;
    }
    QList<QDate> out;
    for (int i = 0; i < days; ++i)
        out << first.addDays(i);
    return out;
}

void GlanceView::redraw()
{
    // One key per shown schedule name and shown date, for example 2 names in a month view give 84
    // keys.
    QList<SchedKey> keys;
    const QList<QDate> shown = dates();
    for (const QString& n : std::as_const(m_names))
        if (!n.isEmpty()) // no employee chosen: nothing to show
            for (const QDate& d : shown)
                keys.append({n, d});
    m_linesDirty = true;
    m_manager->setNeeds(this, keys);
    update();
}

// Each visit of the day once, in order of start, with what it overlaps on the schedules
// shown (whole periods compared, so a visit over midnight clashes on both days).
QList<GlanceView::Entry> GlanceView::entriesOf(const QDate& date) const
{
    QList<Entry> entries;
    // Maps each appointment to its index in entries. A visit found on several shown schedules is
    // listed once, but its clashes are gathered from every schedule it is on.
    QHash<const Appointment*, qsizetype> at;
    for (const QString& n : m_names) {
        const Schedule* s = m_manager->schedule(n, date);
        if (!s)
            continue;
        for (Appointment* a : s->appts()) {
            qsizetype i = at.value(a, -1);
            if (i < 0) {
                // A visit over several days shows where it goes on from or to.
                const QString from = a->startDate() == date ? hhmm(a->startTime()) : QStringLiteral("...");
                const QString to = a->endDate() == date ? hhmm(a->endTime()) : QStringLiteral("...");
                QString line = from + QLatin1Char('-') + to + QLatin1Char(' ') + a->description();
                // With more than one schedule shown, the prefix is the first schedule in m_names
                // that holds the visit.
                if (m_names.size() > 1)
                    line = n + QStringLiteral(": ") + line;
                i = entries.size();
                at.insert(a, i);
                entries.append({a, line, {}});
            }
            // Only visits on the same schedule s are compared; the contains check keeps a clash
            // found from two schedules from being listed twice.
            for (const Appointment* other : s->appts()) {
                if (other == a || !overlaps(a, other))
                    continue;
                const QString with = hhmm(other->startTime()) + QLatin1Char('-') + hhmm(other->endTime()) +
                                     QLatin1Char(' ') + other->description();
                if (!entries[i].clashes.contains(with))
                    entries[i].clashes << with;
            }
        }
    }
    // A stable sort keeps visits with equal start times in the order they were found: schedule
    // order first, then each schedule's own order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& x, const Entry& y) { return x.appt->start() < y.appt->start(); });
    return entries;
}

QStringList GlanceView::linesOf(const QDate& date) const
{
    QStringList out;
    for (const Entry& e : entriesOf(date))
        out << e.text;
    return out;
}

// This rebuilds the whole day's entries on each call. It returns an empty list if the visit is not
// on that date.
QStringList GlanceView::clashesOf(const Appointment* appt, const QDate& date) const
{
    for (const Entry& e : entriesOf(date))
        if (e.appt == appt)
            return e.clashes;
    return {};
}

QString GlanceView::title() const
{
    const QLocale locale;
    if (m_span == Span::Month)
        return locale.toString(m_displayDate, QStringLiteral("MMMM yyyy"));
    const QList<QDate> d = dates();
    // The week title names its first day, the Sunday.
    return tr("Week of %1").arg(locale.toString(d.first(), QLocale::LongFormat));
}

QRectF GlanceView::Geometry::cell(int index) const
{
    // Indices run row by row. For example, index 9 is column 2 and row 1, placed below the title
    // band and the day-letter band.
    return QRectF((index % 7) * cellWidth, titleHeight + letterHeight + (index / 7) * cellHeight, cellWidth,
                  cellHeight);
}

GlanceView::Geometry GlanceView::geometry() const
{
    // This title font must stay the same as the one built in paintEvent, or the title band height
    // and the drawn title would disagree.
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPointSize(font().pointSize() + 4);
    Geometry g;
    g.titleHeight = QFontMetrics(titleFont).height() + 8;
    g.letterHeight = fontMetrics().height() + 4;
    const int rows = m_span == Span::Week ? 1 : 6;
    g.cellWidth = width() / 7.0;
    g.cellHeight = double(height() - g.titleHeight - g.letterHeight) / rows;
    return g;
}

// As many visits as fit under the day's number; when some do not, the last line that
// fits says how many more there are.
const QList<GlanceView::Line>& GlanceView::lines() const
{
    // The cache stays valid until data, names or date change or the widget is resized. References
    // that callers hold into m_lines go stale when it is rebuilt.
    if (!m_linesDirty && m_linesSize == size())
        return m_lines;
    m_linesDirty = false;
    m_linesSize = size();
    ++m_version;
    m_lines.clear();
    const Geometry g = geometry();
    const QFontMetrics fm(font());
    const double step = fm.height() + kLineSpacing;
    const QList<QDate> shown = dates();
    for (int i = 0; i < shown.size(); ++i) {
        const QRectF cell = g.cell(i);
        const QList<Entry> entries = entriesOf(shown[i]);
        // Line k sits at the cell top plus step*(k+1), one step below the day number. For example,
        // with a font height of 12, a step of 14 and a cell height of 80, floor((80-14-12)/14) + 1
        // = 4 lines fit.
        const int fit = qMax(0, int(std::floor((cell.height() - step - fm.height()) / step)) + 1);
        // When not all entries fit, the last slot goes to the overflow line. With 4 slots and 6
        // visits, 3 are drawn followed by "+3 more"; with exactly 4 visits, all are drawn.
        const qsizetype drawn = entries.size() <= fit ? entries.size() : qMax(0, fit - 1);
        auto add = [&](qsizetype k, Appointment* appt, const QString& text, bool clash) {
            Line line;
            line.date = shown[i];
            line.appt = appt;
            line.rect = QRectF(cell.left() + 1, cell.top() + step * (k + 1), cell.width() - 2, fm.height());
            // The text is elided 8 pixels short of the cell width, which covers the 3-pixel inset
            // used when it is drawn.
            line.text.setText(fm.elidedText(text, Qt::ElideRight, qMax(0, int(cell.width()) - 8)));
            line.text.setTextFormat(Qt::PlainText);
            // Laying out the text once per rebuild lets paintEvent draw it without measuring
            // again.
            line.text.prepare(QTransform(), font());
            line.clash = clash;
            m_lines << line;
        };
        for (qsizetype k = 0; k < drawn; ++k)
            add(k, entries[k].appt, entries[k].text, !entries[k].clashes.isEmpty());
        // If not even one line fits, the cell shows neither visits nor an overflow line.
        if (drawn < entries.size() && fit > 0)
            add(drawn, nullptr, tr("+%1 more").arg(entries.size() - drawn), false);
    }
    return m_lines;
}

// Unlike linesOf, this returns only what is drawn: elided text, and the "+N more" line in place of
// hidden visits.
QStringList GlanceView::shownLinesOf(const QDate& date) const
{
    QStringList out;
    for (const Line& l : lines())
        if (l.date == date)
            out << l.text.text();
    return out;
}

void GlanceView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const Geometry g = geometry();
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPointSize(font().pointSize() + 4);
    p.setFont(titleFont);
    p.setPen(kNavy);
    p.drawText(QRect(0, 0, width(), g.titleHeight), Qt::AlignCenter, title());

    p.setFont(font());
    p.setPen(Qt::black);
    for (int d = 0; d < 7; ++d)
        p.drawText(QRectF(d * g.cellWidth, g.titleHeight, g.cellWidth, g.letterHeight), Qt::AlignCenter,
                   QString(QLatin1Char(kDayLetters[d])));
    const QList<QDate> shown = dates();
    for (int i = 0; i < shown.size(); ++i) {
        const QRectF cell = g.cell(i);
        const QDate date = shown[i];
        // In the month view, days from the weeks around the month are shaded grey.
        const bool inMonth = m_span == Span::Week || date.month() == m_displayDate.month();
        p.fillRect(cell, inMonth ? Qt::white : QColor(0xf0, 0xf0, 0xf0));
        p.setPen(Qt::black);
        p.drawRect(cell);
        p.drawText(cell.adjusted(3, 1, -3, 0), Qt::AlignRight | Qt::AlignTop, QString::number(date.day()));
    }
    for (const Line& line : lines()) {
        // Both the appointment and the date must match, so a visit over several days is
        // highlighted only on the selected day.
        const bool selected = line.appt && line.appt == m_selAppt && line.date == m_selDate;
        if (selected)
            p.fillRect(line.rect, kTeal);
        if (line.clash) {
            // A clash: a red mark down the line's left edge, and the line in red.
            p.fillRect(QRectF(line.rect.left(), line.rect.top(), 2, line.rect.height()), kClash);
            p.setPen(selected ? Qt::white : kClash);
        } else {
            // Overflow lines (with no appointment) are navy, and visits are maroon.
            p.setPen(selected ? Qt::white : line.appt ? kMaroon : kNavy);
        }
        p.drawStaticText(QPointF(line.rect.left() + 3, line.rect.top()), line.text);
    }
}

// ---- selecting and opening -----------------------------------------------------------

int GlanceView::lineAt(const QPoint& pos) const
{
    // The result indexes all lines, including overflow lines; -1 means no line was hit.
    const QList<Line>& all = lines();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].rect.adjusted(0, -kLineSpacing / 2.0, 0, kLineSpacing / 2.0).contains(pos))
            return i;
    return -1;
}

int GlanceView::visitLine(int index) const
{
    const QList<Line>& all = lines();
    int n = -1;
    for (int i = 0; i < all.size(); ++i)
        if (all[i].appt && ++n == index)
            return i;
    return -1;
}

void GlanceView::setSelected(Appointment* appt, const QDate& date)
{
    m_selAppt = appt;
    m_selDate = date;
    update();
    visitSelectionChanged(this, selectedVisit());
}

void GlanceView::openLine(int line)
{
    if (line < 0)
        return;
    // Copied so that l stays valid even if m_lines is rebuilt while setSelected or the callbacks
    // run.
    const Line l = lines().at(line);
    if (l.appt) {
        setSelected(l.appt, l.date);
        if (onOpenAppt)
            onOpenAppt(l.appt);
    } else if (onOpenDay) {
        onOpenDay(l.date);
    }
}

void GlanceView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const int line = lineAt(event->position().toPoint());
    // A press on an overflow line or on empty space clears the selection; double-clicking an
    // overflow line opens the day.
    if (line >= 0 && lines().at(line).appt)
        setSelected(lines().at(line).appt, lines().at(line).date);
    else
        setSelected(nullptr, QDate());
}

void GlanceView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        openLine(lineAt(event->position().toPoint()));
}

void GlanceView::keyPressEvent(QKeyEvent* event)
{
    const int count = visitCount();
    const int current = selectedVisit();
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        // Movement stops at the ends and does not wrap. With nothing selected, Up or Left starts
        // from the last visit and Down or Right from the first.
        if (count > 0)
            selectVisit(current < 0 ? count - 1 : qMax(0, current - 1));
        return;
    case Qt::Key_Down:
    case Qt::Key_Right:
        if (count > 0)
            selectVisit(current < 0 ? 0 : qMin(count - 1, current + 1));
        return;
    case Qt::Key_Home:
        if (count > 0)
            selectVisit(0);
        return;
    case Qt::Key_End:
        if (count > 0)
            selectVisit(count - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current >= 0) {
            openVisit(current);
            return;
        }
        // Enter with nothing selected is passed to QWidget so that a parent can handle it.
        break;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

// Tab and Shift+Tab go from visit to visit; past the last (or before the first) they
// leave the view as usual.
bool GlanceView::focusNextPrevChild(bool next)
{
    const int count = visitCount();
    const int current = selectedVisit();
    // With nothing selected and no visits, to is -1, so focus leaves the view as usual.
    const int to = current < 0 ? (next ? 0 : count - 1) : current + (next ? 1 : -1);
    if (count > 0 && to >= 0 && to < count) {
        selectVisit(to);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

// ---- the visits, one by one ---------------------------------------------------------

int GlanceView::visitCount() const
{
    // Only drawn visits are counted, so visits hidden behind "+N more" cannot be reached by
    // keyboard or Tab.
    int n = 0;
    for (const Line& l : lines())
        if (l.appt)
            ++n;
    return n;
}

QString GlanceView::visitName(int index) const
{
    const int line = visitLine(index);
    if (line < 0)
        return {};
    const Appointment* a = lines().at(line).appt;
    return visitText(hhmm(a->startTime()), hhmm(a->endTime()), a->description());
}

QString GlanceView::visitDescription(int index) const
{
    const int line = visitLine(index);
    if (line < 0)
        return {};
    const Line& l = lines().at(line);
    QStringList on;
    // Lists the shown schedules that hold this visit, in the order of m_names.
    for (const QString& n : m_names)
        if (l.appt->scheduleNames().contains(n))
            on << n;
    QString d = on.join(QStringLiteral(", ")) + QStringLiteral(", ") + QLocale().toString(l.date, QLocale::LongFormat);
    const QStringList clashes = clashesOf(l.appt, l.date);
    if (!clashes.isEmpty())
        d += QStringLiteral(", ") + tr("Clashes with: %1").arg(clashes.join(QStringLiteral("; ")));
    return d;
}

QRect GlanceView::visitRect(int index) const
{
    const int line = visitLine(index);
    return line < 0 ? QRect() : lines().at(line).rect.toRect();
}

int GlanceView::selectedVisit() const
{
    // The search prefers the line for both the selected appointment and the selected date.
    // Otherwise it falls back to that appointment's first drawn line, and returns -1 if the
    // appointment is not drawn at all.
    if (m_selAppt.isNull())
        return -1;
    int n = -1, first = -1;
    for (const Line& l : lines()) {
        if (!l.appt)
            continue;
        ++n;
        if (l.appt != m_selAppt)
            continue;
        if (l.date == m_selDate)
            return n;
        if (first < 0)
            first = n;
    }
    return first;
}

void GlanceView::selectVisit(int index)
{
    const int line = visitLine(index);
    // An index out of range leaves the selection unchanged.
    if (line >= 0)
        setSelected(lines().at(line).appt, lines().at(line).date);
}

void GlanceView::openVisit(int index) { openLine(visitLine(index)); }

} // namespace rw::sched
