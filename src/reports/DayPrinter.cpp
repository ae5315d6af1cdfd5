/*
 * Prints the day grid on paper. printDirect copies each column's appointments into boxes and gives
 * overlapping boxes lanes, then picks the whole hours to print. It then converts the view's pixel
 * sizes into a page geometry in millimetres and fits each box's text. Next it builds a banded
 * report with a page header, column headers keyed on the column page, one detail band per time row
 * numbered across column pages, a footer, and an overlay that draws the boxes over each page's
 * rows. The steps share m_boxes, m_geo, m_firstMs and m_endMs and must run in that order, because
 * each reads what the previous one wrote.
 */
#include "reports/DayPrinter.h"

#include "dataui/Colours.h"
#include "reports/BandedReport.h"
#include "scheduling/core/Lanes.h"
#include "scheduling/core/ScheduleManager.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPainter>
#include <QScopedValueRollback>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace rw::reports {

using sched::Appointment;

namespace {
constexpr int kMsPerDay = 86400000;
// The day's last millisecond: QTime cannot hold 24:00, so an end at midnight is shown as this.
constexpr int kLastMs = kMsPerDay - 1;

// An invalid time counts as the start of the day.
int msOf(const QTime& t) { return t.isValid() ? t.msecsSinceStartOfDay() : 0; }
QString hhmm(const QTime& t) { return t.toString(QStringLiteral("HH:mm")); }

// Releases what the printer asked the schedule manager to hold.
struct NeedsHeld
{
    sched::ScheduleManager* manager;
    const QObject* holder;
    // Release happens in the destructor, so it runs on every way out of printDirect, including an
    // exception.
    ~NeedsHeld() { manager->releaseNeeds(holder); }
};
} // namespace

DayPrinter::DayPrinter(sched::ScheduleManager* manager, QObject* parent)
    : QObject(parent), m_manager(manager)
{
    setObjectName(QStringLiteral("JvTFDaysPrinter1"));
    // A default type for the grid; setGrid replaces the whole grid, font included.
    m_grid.font = QFont(QStringLiteral("Arial"));
    m_grid.font.setPointSize(9);
}

// Drops whatever needs are still registered with this object as their holder.
DayPrinter::~DayPrinter() { m_manager->releaseNeeds(this); }

PageSetup DayPrinter::pageSetup() const
{
    const QMargins m = pageMargins();
    // Millimetres per hundredth of an inch: the left margin of 25 becomes 6.35 mm and the bottom
    // margin of 63 becomes 16.002 mm. The paper size is left unset.
    const double mm = 25.4 / 100; // a hundredth of an inch
    PageSetup setup;
    setup.title = title();
    setup.margins = QMarginsF(m.left() * mm, m.top() * mm, m.right() * mm, m.bottom() * mm);
    return setup;
}

QString DayPrinter::groupCaption(int col) const
{
    // Grouped by resource, the schedule's name heads a group and the dates go under it; otherwise
    // the date heads the group and the names go under it. columnCaption is the mirror of this.
    return m_grid.grouping == sched::DayGrid::Grouping::ByResource ? m_grid.columns[col].name
                                              : QLocale().toString(m_grid.columns[col].date, QLocale::ShortFormat);
}

QString DayPrinter::columnCaption(int col) const
{
    return m_grid.grouping == sched::DayGrid::Grouping::ByResource ? QLocale().toString(m_grid.columns[col].date, QLocale::ShortFormat)
                                              : m_grid.columns[col].name;
}

QTime DayPrinter::lastRowEnd() const
{
    // m_endMs may be a full day (86400000), which QTime cannot hold, so it is clamped to
    // 23:59:59.999.
    return QTime::fromMSecsSinceStartOfDay(qMin(kLastMs, m_endMs));
}

QList<DayPrinter::BoxText> DayPrinter::boxTexts() const
{
    QList<BoxText> out;
    // The box's text is the appointment's description and shown is the wrapped printed text, in
    // BoxText's field order.
    for (const Box& b : m_boxes)
        out.append({b.col, b.text, b.shown, b.points, b.beside, b.rect, b.textRect});
    return out;
}

// Boxes of one column side by side where they overlap, directly or through each other:
// each gets a lane, and the number of lanes of its group.
void DayPrinter::layLanesOut(QList<Box>& boxes)
{
    // Sorted by start so that the spans go to assignLanes in start order; places[k] is read back
    // onto boxes[k].
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.startMs < b.startMs; });
    QList<sched::Span> spans;
    spans.reserve(boxes.size());
    for (const Box& b : std::as_const(boxes))
        spans.append({double(b.startMs), double(b.endMs)});
    const QList<sched::LanePlace> places = sched::assignLanes(spans);
    for (qsizetype k = 0; k < boxes.size(); ++k) {
        boxes[k].lane = places[k].lane;
        boxes[k].lanes = places[k].lanes;
    }
}

// Each column's appointments: the part of each on the column's day, a visit over
// midnight on both its days.
void DayPrinter::processAppointments()
{
    m_boxes.clear();
    // Half a row, so a visit of zero length still gets a visible box. At a granularity of 15 this
    // is 450000 ms, or 7.5 minutes.
    const int minLength = m_grid.granularity * 60000 / 2;
    // The estimate counts every appointment once; one that spans several columns is
    // processed in each.
    QSet<const Appointment*> distinct;
    // Columns with no schedule from the manager are skipped here and in the loop below.
    for (const sched::DayGrid::Column& c : std::as_const(m_grid.columns))
        if (const sched::Schedule* s = m_manager->schedule(c.name, c.date))
            for (const Appointment* a : s->appts())
                distinct.insert(a);
    const int estimate = int(distinct.size());
    int done = 0;
    for (int col = 0; col < m_grid.columns.size(); ++col) {
        const sched::Schedule* s = m_manager->schedule(m_grid.columns[col].name, m_grid.columns[col].date);
        if (!s)
            continue;
        QList<Box> boxes;
        for (const Appointment* a : s->appts()) {
            const QDate date = m_grid.columns[col].date;
            // A visit from 22:00 on day D to 02:00 the next day gives 79200000 to 86400000 in D's
            // column and 0 to 7200000 in the next day's column.
            const int start = date == a->startDate() ? msOf(a->startTime()) : 0;
            const int end = date == a->endDate() ? msOf(a->endTime()) : kMsPerDay;
            // Counted per column, so done can pass the estimate when a visit is in several
            // columns.
            if (onApptProgress)
                onApptProgress(++done, estimate);
            // The end is at least half a row past the start and never past midnight. A zero-length
            // visit at 23:55 would end at 86550000, which is clamped to 86400000. The times text
            // always shows the visit's own start and end, on both of its days.
            Box box{col, start, qMin(kMsPerDay, qMax(end, start + minLength)), 0, 1,
                    hhmm(a->startTime()) + QLatin1Char('-') + hhmm(a->endTime()), a->description()};
            boxes.append(box);
        }
        // Lanes are per column, so boxes in different columns never share a lane group.
        layLanesOut(boxes);
        m_boxes += boxes;
    }
}

// The working hours, widened to whole hours that hold every box; the whole day when
// there are neither.
void DayPrinter::chooseRows()
{
    int first = msOf(m_grid.primeStart);
    int end = msOf(m_grid.primeEnd);
    // A working day that starts after midnight and ends at 00:00 runs until midnight, not
    // backwards.
    if (end == 0 && first > 0)
        end = kMsPerDay; // working until midnight
    const bool hours = end > first;
    // With no usable working hours, the range starts empty (first past end) so that only the boxes
    // decide it.
    if (!hours) {
        first = kMsPerDay;
        end = 0;
    }
    for (const Box& b : std::as_const(m_boxes)) {
        first = qMin(first, b.startMs);
        end = qMax(end, b.endMs);
    }
    // No working hours and no boxes: the whole day.
    if (end <= first) {
        first = 0;
        end = kMsPerDay;
    }
    constexpr int hour = 3600000;
    // The range is widened to whole hours: 08:20 (30000000) rounds down to 08:00, and 17:10
    // (61800000) rounds up to 18:00 (64800000), with the end never past midnight.
    m_firstMs = first / hour * hour;
    m_endMs = qMin(kMsPerDay, (end + hour - 1) / hour * hour);
}

QString DayPrinter::titleOfPage() const
{
    // A grid with no columns gets the bare title.
    if (m_grid.columns.isEmpty())
        return tr("SCHEDULE");
    QDate first = m_grid.columns.first().date, last = first;
    QStringList names;
    for (const sched::DayGrid::Column& c : std::as_const(m_grid.columns)) {
        first = qMin(first, c.date);
        last = qMax(last, c.date);
        // Each name appears once, in column order; the dates run from the earliest column to the
        // latest, whatever the column order.
        if (!names.contains(c.name))
            names << c.name;
    }
    const QLocale locale;
    const QString when = first == last ? locale.toString(first, QLocale::ShortFormat)
                                       : tr("%1 TO %2").arg(locale.toString(first, QLocale::ShortFormat),
                                                           locale.toString(last, QLocale::ShortFormat));
    // The name is shown only when every column belongs to one schedule name; otherwise only the
    // dates.
    return names.size() == 1 ? tr("SCHEDULE FOR %1, %2").arg(names.first(), when) : tr("SCHEDULE FOR %1").arg(when);
}

DayPrinter::Geometry DayPrinter::geometryFor(const QSizeF& printable) const
{
    Geometry g;
    // View pixels become millimetres through the grid's dpi, or 96 when it has none.
    g.rowHeaderWidth = mmOf(m_grid.rowHeaderWidth);
    g.groupHeight = mmOf(m_grid.groupHeight);
    g.columnHeight = mmOf(m_grid.columnHeight);
    // At least 1 mm, so the divisions below never get zero or a negative width.
    const double gridWidth = qMax(1.0, printable.width() - g.rowHeaderWidth);
    const int cols = int(m_grid.columns.size());
    // A colsPerPage of 0 means all columns on each page; with no columns there is still one column
    // per page.
    g.colsPerPage = cols == 0 ? 1 : (m_colsPerPage > 0 ? qMin(m_colsPerPage, cols) : cols);
    // Columns narrower than the view's smallest would be unreadable: fewer to a page.
    const double narrowest = mmOf(m_grid.minColumnWidth);
    if (gridWidth / g.colsPerPage < narrowest)
        g.colsPerPage = qMax(1, int(std::floor(gridWidth / narrowest)));
    g.colWidth = gridWidth / g.colsPerPage;
    g.colPages = cols == 0 ? 1 : (cols + g.colsPerPage - 1) / g.colsPerPage;
    const qint64 step = qint64(m_grid.granularity) * 60000;
    // Rows are the printed span divided by the row step, rounded up, with at least one: 08:00 to
    // 18:00 at 15 minutes gives 40 rows.
    g.rows = qMax(1, int((m_endMs - m_firstMs + step - 1) / step));
    // As few pages down as the rows per page allow, the rows shared evenly over them.
    const int pages = (g.rows + m_rowsPerPage - 1) / m_rowsPerPage;
    // 100 rows at 48 a page need 3 pages, so 34 rows go on each (34, 34, 32) rather than 48, 48,
    // 4. Both divisors are at least 1, because the setter keeps rowsPerPage at least 1 and rows is
    // at least 1.
    g.rowsOnPage = (g.rows + pages - 1) / pages;
    // A hair less than the body, so that rounding never pushes a page's last row over.
    const double body =
        printable.height() - headerHeight() - footerHeight() - g.groupHeight - g.columnHeight - 1e-4;
    // The rows share the page's body equally, so they fill the printable height.
    g.rowHeight = body / g.rowsOnPage;
    return g;
}

namespace {
// Type no smaller than this is printed; a name that does not fit in it goes beside its box.
constexpr double kSmallestPoints = 6;

// Whether a text fits in a box in that font, wrapped at whole words; the text as wrapped.
std::optional<QString> fitted(const QString& text, const QFont& font, const QSizeF& room)
{
    // A single word wider than the room cannot fit, since wrapping never breaks a word; the 2%
    // margin keeps measuring differences from spilling over.
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (report::BandedReport::textWidthMm(word, font) > room.width() * 0.98)
            return std::nullopt;
    const QString lines = report::BandedReport::wrapped(text, font, room.width());
    // The number of wrapped lines times the line height must fit the room's height, within a tiny
    // tolerance.
    if ((lines.count(QLatin1Char('\n')) + 1) * report::BandedReport::lineHeightMm(font) > room.height() + 1e-6)
        return std::nullopt;
    return lines;
}
} // namespace

// What each box shows and where, now that the rows' height and the columns' width are
// known: its times and text in the view's type if they fit, else in smaller type, else
// the text alone; when not even that fits, the box narrows to a strip and its text
// stands beside it in the smallest type, over the rest of its lane.
void DayPrinter::placeTexts()
{
    const double step = m_grid.granularity * 60000.0;
    // A font with no point size (pointSizeF of 0 or less) is taken as 9 points.
    const double base = m_grid.font.pointSizeF() > 0 ? m_grid.font.pointSizeF() : 9;
    for (Box& b : m_boxes) {
        const double laneW = m_geo.colWidth / b.lanes;
        // With 4 mm rows, a 15-minute step and the first row at 08:00, a box starting at 08:30
        // sits 1800000/900000 × 4 = 8 mm down.
        const double top = (b.startMs - m_firstMs) / step * m_geo.rowHeight;
        const double bottom = (b.endMs - m_firstMs) / step * m_geo.rowHeight;
        // Insets of half a millimetre keep neighbouring lanes and stacked boxes apart.
        b.rect = QRectF(b.lane * laneW + 0.5, top + 0.25, laneW - 1, bottom - top - 0.5);
        const QRectF inner = b.rect.adjusted(0.6, 0.3, -0.6, -0.2);
        // Tries in order: times above the text, times and text on one line, then the text alone. A
        // visit with no description only tries its times.
        QStringList tries;
        if (b.text.isEmpty())
            tries << b.times;
        else
            tries << b.times + QLatin1Char('\n') + b.text << b.times + QLatin1Char(' ') + b.text << b.text;
        b.shown.clear();
        b.beside = false;
        // Sizes go down one point at a time from the base to 6, so 9 tries 9, 8, 7, 6. Every try
        // is made at one size before the next smaller size, so larger type wins over showing the
        // times.
        for (double points = base; points >= kSmallestPoints - 1e-9 && b.shown.isEmpty(); points -= 1) {
            QFont f = m_grid.font;
            f.setPointSizeF(points);
            for (const QString& t : std::as_const(tries))
                if (const std::optional<QString> lines = fitted(t, f, inner.size())) {
                    b.shown = *lines;
                    b.points = points;
                    b.textRect = inner;
                    break;
                }
        }
        if (!b.shown.isEmpty())
            continue;
        b.beside = true;
        b.points = kSmallestPoints;
        QFont f = m_grid.font;
        f.setPointSizeF(kSmallestPoints);
        // The strip is at most 2 mm, or a quarter of the box when that is narrower. The text takes
        // the rest of the lane's width, at least 1 mm.
        const double strip = qMin(2.0, b.rect.width() / 4);
        const double gap = 0.4;
        const double width = qMax(1.0, b.rect.width() - strip - gap);
        b.rect.setWidth(strip);
        // The last try, which is the text alone or the times when there is no text, is wrapped
        // without a fit test, so its height comes from its own line count and may run below the
        // box.
        b.shown = report::BandedReport::wrapped(tries.last(), f, width);
        const double height = (b.shown.count(QLatin1Char('\n')) + 1) * report::BandedReport::lineHeightMm(f);
        b.textRect = QRectF(b.rect.right() + gap, b.rect.top(), width, height);
    }
}

bool DayPrinter::printDirect(PagedOutput& output)
{
    // printing() stays true until this returns, on every way out.
    QScopedValueRollback busy(m_printing, true);
    // Clears an abort left over from an earlier print.
    m_aborted = false;
    // The schedules printed stay loaded while printing, whatever the views do meanwhile.
    QList<sched::SchedKey> keys;
    for (const sched::DayGrid::Column& c : std::as_const(m_grid.columns))
        keys.append({c.name, c.date});
    // Registered before the appointments are read. held releases the needs again when this
    // returns.
    m_manager->setNeeds(this, keys);
    NeedsHeld held{m_manager, this};

    // Order matters: the rows need the boxes, the geometry needs the rows, and the texts need the
    // geometry.
    processAppointments();
    chooseRows();
    m_pageTitle = titleOfPage();
    const QSizeF printable = output.printableSizeMm();
    m_geo = geometryFor(printable);
    placeTexts();
    const int rowPages = (m_geo.rows + m_geo.rowsOnPage - 1) / m_geo.rowsOnPage;
    // An estimate for the progress of assembly.
    const int total = m_geo.colPages * rowPages;

    // A band per time row, numbered across the column pages.
    report::NumberedSource rows(m_geo.colPages * m_geo.rows);
    report::BandedReport r;
    r.setSource(&rows);
    const int rowsPerColPage = m_geo.rows;

    report::ReportBand& top = r.addBand(QStringLiteral("PageHeader"), report::BandType::PageHeader, headerHeight());
    report::ReportElement name;
    name.name = QStringLiteral("AgencyName");
    name.rect = QRectF(0, 0, 0, 5.5);
    name.font = QFont(QStringLiteral("Arial"));
    name.font.setPointSizeF(12);
    name.colour = kNavy;
    name.alignment = Qt::AlignHCenter | Qt::AlignTop;
    // Asked for at each print; with no callback set, the line is empty.
    name.text = agencyName ? agencyName() : QString();
    top.elements << name;
    // A copy of the name element, so it keeps its font family, alignment and full width.
    report::ReportElement title = name;
    title.name = QStringLiteral("ScheduleTitle");
    title.rect = QRectF(0, 5.8, 0, 5.5);
    title.font.setPointSizeF(11);
    title.font.setBold(true);
    title.colour = kMaroon;
    title.text = m_pageTitle;
    top.elements << title;

    report::ReportBand& headers = r.addBand(QStringLiteral("ColumnHeaders"), report::BandType::GroupHeader,
                                            m_geo.groupHeight + m_geo.columnHeight);
    headers.forceNewPage = true;
    headers.reprintOnNewPage = true;
    // The key changes every rowsPerColPage bands, which starts a new page and new headers for each
    // column page. The headers are also repeated on pages that continue the same column page.
    headers.groupKey = [&rows, rowsPerColPage] { return QVariant(rows.value({}).toInt() / rowsPerColPage); };
    report::ReportElement draw;
    draw.kind = report::ReportElement::Kind::Drawing;
    draw.draw = [this, rowsPerColPage](const report::DrawContext& c) {
        drawHeaders(c.painter, c.rect, c.dotsPerMm, c.row / rowsPerColPage);
    };
    headers.elements << draw;
    report::ReportBand& row = r.addBand(QStringLiteral("TimeRow"), report::BandType::Detail, m_geo.rowHeight);
    // draw was copied into the headers band when it was appended, so the new function changes only
    // the copy given to the row band.
    draw.draw = [this, rowsPerColPage](const report::DrawContext& c) {
        drawRow(c.painter, c.rect, c.dotsPerMm, c.row / rowsPerColPage, c.row % rowsPerColPage);
    };
    row.elements << draw;

    report::ReportBand& bottom = r.addBand(QStringLiteral("PageFooter"), report::BandType::PageFooter, footerHeight());
    report::ReportElement page = name;
    page.name = QStringLiteral("PageNumber");
    page.kind = report::ReportElement::Kind::PageNumber;
    page.rect = QRectF(0, 1, 0, 4);
    page.font.setPointSizeF(8);
    page.colour = Qt::black;
    page.text = tr("Page %1 of %2");
    bottom.elements << page;

    report::ReportBand& boxes = r.addBand(QStringLiteral("Appointments"), report::BandType::Overlay, 0);
    draw.draw = [this, rowsPerColPage](const report::DrawContext& c) {
        // Pages with no detail rows get no boxes.
        if (c.page.firstRow < 0)
            return;
        // The top of this page's first time row, which the boxes are measured from.
        double top = 0;
        for (const report::LaidOutBand& b : c.page.bands)
            if (b.band->type == report::BandType::Detail && b.row == c.page.firstRow) {
                top = b.top;
                break;
            }
        drawBoxes(c.painter, c.dotsPerMm, c.page.firstRow / rowsPerColPage, c.page.firstRow % rowsPerColPage,
                  c.page.lastRow % rowsPerColPage, top);
    };
    boxes.elements << draw;

    const std::optional<report::ReportDocument> document = r.layout(printable, [&](int page) {
        if (onAssembleProgress)
            onAssembleProgress(page, qMax(page, total));
        QCoreApplication::processEvents();
        return !m_aborted;
    });
    // No document is taken as an aborted assembly.
    if (!document)
        return false;
    // The same event handling and abort check runs while pages are sent.
    return report::BandedReport::render(*document, output, [&](int page, int pages) {
        if (onPrintProgress)
            onPrintProgress(page, pages);
        QCoreApplication::processEvents();
        return !m_aborted;
    });
}

// ---- drawing ------------------------------------------------------------------------------

void DayPrinter::drawHeaders(QPainter& p, const QRectF& band, double dpm, int colPage) const
{
    const Geometry& g = m_geo;
    // Pen widths are in millimetres scaled to device pixels.
    p.setPen(QPen(m_gridLineColor, 0.15 * dpm));
    const int first = colPage * g.colsPerPage;
    const int last = qMin(int(m_grid.columns.size()), first + g.colsPerPage) - 1;
    const double left = band.left() + g.rowHeaderWidth * dpm;
    const double groupH = g.groupHeight * dpm, colH = g.columnHeight * dpm, colW = g.colWidth * dpm;
    QFont bold = m_grid.font;
    bold.setBold(true);
    // Neighbouring columns on this page with the same group caption share one group cell. Grouped
    // by resource, the columns Ann/Mon, Ann/Tue and Bob/Mon give "Ann" over two columns and "Bob"
    // over one.
    for (int c = first; c <= last;) {
        int end = c;
        while (end + 1 <= last && groupCaption(end + 1) == groupCaption(c))
            ++end;
        const QRectF group(left + (c - first) * colW, band.top(), (end - c + 1) * colW, groupH);
        p.setFont(bold);
        p.drawRect(group);
        p.drawText(group.adjusted(dpm, 0, -dpm, 0), Qt::AlignCenter | Qt::TextSingleLine, groupCaption(c));
        p.setFont(m_grid.font);
        for (int k = c; k <= end; ++k) {
            const QRectF h(left + (k - first) * colW, band.top() + groupH, colW, colH);
            p.drawRect(h);
            p.drawText(h.adjusted(dpm, 0, -dpm, 0), Qt::AlignCenter | Qt::TextSingleLine, columnCaption(k));
        }
        c = end + 1;
    }
    // Closes the bottom of the empty corner above the row headers.
    p.drawLine(QPointF(band.left(), band.bottom()), QPointF(left, band.bottom()));
}

void DayPrinter::drawRow(QPainter& p, const QRectF& band, double dpm, int colPage, int row) const
{
    const Geometry& g = m_geo;
    const int first = colPage * g.colsPerPage;
    // The last column page may hold fewer columns: with 10 columns at 7 a page, page 1 has 3.
    const int count = qMax(0, qMin(int(m_grid.columns.size()), first + g.colsPerPage) - first);
    const double headerW = g.rowHeaderWidth * dpm, colW = g.colWidth * dpm;
    const double left = band.left() + headerW;
    const QTime start = QTime::fromMSecsSinceStartOfDay(
        int(qMin<qint64>(kLastMs, m_firstMs + qint64(row) * m_grid.granularity * 60000)));
    // Rows starting inside the working hours are white; all other rows are shaded.
    const bool prime = msOf(start) >= msOf(m_grid.primeStart) && msOf(start) < msOf(m_grid.primeEnd);
    const QRectF cells(left, band.top(), count * colW, band.height());
    p.fillRect(cells, prime ? QColor(Qt::white) : kOutsidePrime);

    p.setPen(QPen(m_gridLineColor, 0.15 * dpm));
    // A full-hour line runs across the whole row header, and other rows' lines start halfway
    // across it.
    p.drawLine(QPointF(start.minute() == 0 ? band.left() : band.left() + headerW / 2, band.top()),
               QPointF(left + count * colW, band.top()));
    p.drawLine(QPointF(left, band.bottom()), QPointF(left + count * colW, band.bottom()));
    for (int c = 0; c <= count; ++c)
        p.drawLine(QPointF(left + c * colW, band.top()), QPointF(left + c * colW, band.bottom()));
    // The last row closes the bottom of the row-header column.
    if (row == g.rows - 1)
        p.drawLine(QPointF(band.left(), band.bottom()), QPointF(left, band.bottom()));
    // Where the working day starts.
    if (msOf(m_grid.dayStart) > m_firstMs && msOf(m_grid.dayStart) >= msOf(start) &&
        msOf(m_grid.dayStart) < msOf(start) + m_grid.granularity * 60000) {
        const double y = band.top() + (msOf(m_grid.dayStart) - msOf(start)) / (m_grid.granularity * 60000.0) * band.height();
        p.setPen(QPen(kNavy, 0.5 * dpm));
        p.drawLine(QPointF(left, y), QPointF(left + count * colW, y));
    }

    // The row header: the hour large, the minutes small, 24-hour.
    QFont large = m_grid.font;
    // The hour is 4 points larger than the grid's type, and the minutes 2 points smaller, but
    // never below 6.
    large.setPointSizeF(m_grid.font.pointSizeF() + 4);
    QFont small = m_grid.font;
    small.setPointSizeF(qMax(6.0, m_grid.font.pointSizeF() - 2));
    p.setPen(m_gridLineColor);
    const QRectF minutes(band.left() + headerW / 2 + dpm, band.top() + 0.3 * dpm, headerW / 2 - dpm, band.height());
    // A full hour shows the hour and "00"; other rows show only their minutes, such as "15".
    if (start.minute() == 0) {
        p.setFont(large);
        p.drawText(QRectF(band.left(), band.top(), headerW / 2, band.height()), Qt::AlignRight | Qt::AlignTop,
                   QString::number(start.hour()));
        p.setFont(small);
        p.drawText(minutes, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("00"));
    } else {
        p.setFont(small);
        p.drawText(minutes, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("%1").arg(start.minute(), 2, 10, QLatin1Char('0')));
    }
}

void DayPrinter::drawBoxes(QPainter& p, double dpm, int colPage, int firstRow, int lastRow, double rowsTopMm) const
{
    const Geometry& g = m_geo;
    const int first = colPage * g.colsPerPage;
    const double rowH = g.rowHeight * dpm, colW = g.colWidth * dpm;
    const double left = g.rowHeaderWidth * dpm;
    // Box places are kept from the first row's top: this page starts firstRow rows down.
    const double top = rowsTopMm * dpm - firstRow * rowH;
    // Clipped to this page's columns and rows, so boxes carried across pages show only their part
    // here.
    const QRectF area(left, rowsTopMm * dpm, g.colsPerPage * colW, (lastRow - firstRow + 1) * rowH);
    auto onPage = [&](const QRectF& mm, int col) {
        return QRectF(left + (col - first) * colW + mm.x() * dpm, top + mm.y() * dpm, mm.width() * dpm,
                      mm.height() * dpm);
    };
    p.save();
    p.setClipRect(area);
    for (const Box& b : m_boxes) {
        if (b.col < first || b.col >= first + g.colsPerPage)
            continue;
        const QRectF box = onPage(b.rect, b.col);
        QRectF text = onPage(b.textRect, b.col);
        // Boxes whose box and text both lie outside this page are skipped.
        if (!box.intersects(area) && !text.intersects(area))
            continue;
        // The white fill hides the grid lines under the box.
        p.fillRect(box, Qt::white);
        p.setPen(QPen(kMaroon, 0.25 * dpm));
        p.drawRect(box);
        // A box carried over from the page before says what it is at the top of this one.
        if (box.top() < area.top())
            text.moveTop(text.top() + area.top() - box.top());
        QFont f = m_grid.font;
        f.setPointSizeF(b.points);
        p.setFont(f);
        p.setPen(Qt::black);
        if (b.beside)
            p.fillRect(text, Qt::white);
        // TextDontClip lets the text run past its rectangle; the page clip still applies.
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, b.shown);
    }
    p.restore();
}

} // namespace rw::reports
