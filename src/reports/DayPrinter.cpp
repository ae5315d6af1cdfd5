#include "reports/DayPrinter.h"

#include "reports/BandedReport.h"
#include "scheduling/core/ScheduleManager.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace rw::reports {

using sched::Appointment;

namespace {
constexpr int kMsPerDay = 86400000;
constexpr int kLastMs = kMsPerDay - 1;
const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kOutsidePrime(0xee, 0xee, 0xee);

int msOf(const QTime& t) { return t.isValid() ? t.msecsSinceStartOfDay() : 0; }
QString hhmm(const QTime& t) { return t.toString(QStringLiteral("HH:mm")); }

// Releases what the printer asked the schedule manager to hold.
struct NeedsHeld
{
    sched::ScheduleManager* manager;
    const QObject* holder;
    ~NeedsHeld() { manager->releaseNeeds(holder); }
};
} // namespace

DayPrinter::DayPrinter(sched::ScheduleManager* manager, QObject* parent)
    : QObject(parent), m_manager(manager)
{
    setObjectName(QStringLiteral("JvTFDaysPrinter1"));
    m_grid.font = QFont(QStringLiteral("Arial"));
    m_grid.font.setPointSize(9);
}

DayPrinter::~DayPrinter() { m_manager->releaseNeeds(this); }

PageSetup DayPrinter::pageSetup() const
{
    const QMargins m = pageMargins();
    const double mm = 25.4 / 100; // a hundredth of an inch
    PageSetup setup;
    setup.title = title();
    setup.margins = QMarginsF(m.left() * mm, m.top() * mm, m.right() * mm, m.bottom() * mm);
    return setup;
}

int DayPrinter::rowCount() const
{
    const qint64 span = qint64(kMsPerDay) - msOf(m_grid.gridStart);
    const qint64 step = qint64(m_grid.granularity) * 60000;
    return int((span + step - 1) / step);
}

QString DayPrinter::groupCaption(int col) const
{
    return m_grid.grouping == sched::DayGrid::Grouping::ByResource ? m_grid.columns[col].name
                                              : QLocale().toString(m_grid.columns[col].date, QLocale::ShortFormat);
}

QString DayPrinter::columnCaption(int col) const
{
    return m_grid.grouping == sched::DayGrid::Grouping::ByResource ? QLocale().toString(m_grid.columns[col].date, QLocale::ShortFormat)
                                              : m_grid.columns[col].name;
}

// Each column's appointments, side by side where they overlap (as the view lays them).
void DayPrinter::processAppointments()
{
    m_boxes.clear();
    const int gridStart = msOf(m_grid.gridStart);
    const int minLength = m_grid.granularity * 60000 / 2;
    // The estimate counts every appointment once; one that spans several columns is
    // processed in each.
    QSet<const Appointment*> distinct;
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
            int start = date == a->startDate() ? msOf(a->startTime()) : 0;
            const int end = date == a->endDate() ? msOf(a->endTime()) : kLastMs;
            if (onApptProgress)
                onApptProgress(++done, estimate);
            if (end <= gridStart)
                continue; // ends above the first row
            start = qMax(start, gridStart);
            boxes.append({col, start, qMin(kLastMs, qMax(end, start + minLength)), 0, 1,
                          hhmm(a->startTime()) + QLatin1Char('-') + hhmm(a->endTime()), a->description()});
        }
        std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.startMs < b.startMs; });
        for (qsizetype i = 0; i < boxes.size();) {
            // One group of boxes that overlap, directly or through each other.
            qsizetype j = i;
            int groupEnd = boxes[i].endMs;
            QList<int> laneEnds;
            while (j < boxes.size() && (j == i || boxes[j].startMs < groupEnd)) {
                int lane = 0;
                while (lane < laneEnds.size() && laneEnds[lane] > boxes[j].startMs)
                    ++lane;
                if (lane == laneEnds.size())
                    laneEnds.append(boxes[j].endMs);
                else
                    laneEnds[lane] = boxes[j].endMs;
                boxes[j].lane = lane;
                groupEnd = qMax(groupEnd, boxes[j].endMs);
                ++j;
            }
            for (qsizetype k = i; k < j; ++k)
                boxes[k].lanes = int(laneEnds.size());
            i = j;
        }
        m_boxes += boxes;
    }
}

DayPrinter::Geometry DayPrinter::geometryFor(const QSizeF& printable) const
{
    Geometry g;
    g.rowHeaderWidth = mmOf(m_grid.rowHeaderWidth);
    g.groupHeight = mmOf(m_grid.groupHeight);
    g.columnHeight = mmOf(m_grid.columnHeight);
    const double gridWidth = qMax(1.0, printable.width() - g.rowHeaderWidth);
    const int cols = int(m_grid.columns.size());
    g.colsPerPage = cols == 0 ? 1 : (m_colsPerPage > 0 ? qMin(m_colsPerPage, cols) : cols);
    // Columns narrower than the view's smallest would be unreadable: fewer to a page.
    const double narrowest = mmOf(m_grid.minColumnWidth);
    if (gridWidth / g.colsPerPage < narrowest)
        g.colsPerPage = qMax(1, int(std::floor(gridWidth / narrowest)));
    g.colWidth = gridWidth / g.colsPerPage;
    g.colPages = cols == 0 ? 1 : (cols + g.colsPerPage - 1) / g.colsPerPage;
    g.rows = rowCount();
    g.rowHeight = (printable.height() - g.groupHeight - g.columnHeight) / m_rowsPerPage;
    return g;
}

bool DayPrinter::printDirect(PagedOutput& output)
{
    QScopedValueRollback busy(m_printing, true);
    m_aborted = false;
    // The schedules printed stay loaded while printing, whatever the views do meanwhile.
    QList<sched::SchedKey> keys;
    for (const sched::DayGrid::Column& c : std::as_const(m_grid.columns))
        keys.append({c.name, c.date});
    m_manager->setNeeds(this, keys);
    NeedsHeld held{m_manager, this};

    processAppointments();
    const QSizeF printable = output.printableSizeMm();
    m_geo = geometryFor(printable);
    const int rowPages = (m_geo.rows + m_rowsPerPage - 1) / m_rowsPerPage;
    const int total = m_geo.colPages * rowPages;

    // A band per time row, numbered across the column pages.
    report::NumberedSource rows(m_geo.colPages * m_geo.rows);
    report::BandedReport r;
    r.setSource(&rows);
    const int rowsPerColPage = m_geo.rows;
    report::ReportBand& headers = r.addBand(QStringLiteral("ColumnHeaders"), report::BandType::GroupHeader,
                                            m_geo.groupHeight + m_geo.columnHeight);
    headers.forceNewPage = true;
    headers.reprintOnNewPage = true;
    headers.groupKey = [&rows, rowsPerColPage] { return QVariant(rows.value({}).toInt() / rowsPerColPage); };
    report::ReportElement draw;
    draw.kind = report::ReportElement::Kind::Drawing;
    draw.draw = [this, rowsPerColPage](const report::DrawContext& c) {
        drawHeaders(c.painter, c.rect, c.dotsPerMm, c.row / rowsPerColPage);
    };
    headers.elements << draw;
    report::ReportBand& row = r.addBand(QStringLiteral("TimeRow"), report::BandType::Detail, m_geo.rowHeight);
    draw.draw = [this, rowsPerColPage](const report::DrawContext& c) {
        drawRow(c.painter, c.rect, c.dotsPerMm, c.row / rowsPerColPage, c.row % rowsPerColPage);
    };
    row.elements << draw;
    report::ReportBand& boxes = r.addBand(QStringLiteral("Appointments"), report::BandType::Overlay, 0);
    draw.draw = [this, rowsPerColPage](const report::DrawContext& c) {
        if (c.page.firstRow < 0)
            return;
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
    if (!document)
        return false;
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
    p.setPen(QPen(m_gridLineColor, 0.15 * dpm));
    const int first = colPage * g.colsPerPage;
    const int last = qMin(int(m_grid.columns.size()), first + g.colsPerPage) - 1;
    const double left = band.left() + g.rowHeaderWidth * dpm;
    const double groupH = g.groupHeight * dpm, colH = g.columnHeight * dpm, colW = g.colWidth * dpm;
    QFont bold = m_grid.font;
    bold.setBold(true);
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
    p.drawLine(QPointF(band.left(), band.bottom()), QPointF(left, band.bottom()));
}

void DayPrinter::drawRow(QPainter& p, const QRectF& band, double dpm, int colPage, int row) const
{
    const Geometry& g = m_geo;
    const int first = colPage * g.colsPerPage;
    const int count = qMax(0, qMin(int(m_grid.columns.size()), first + g.colsPerPage) - first);
    const double headerW = g.rowHeaderWidth * dpm, colW = g.colWidth * dpm;
    const double left = band.left() + headerW;
    const QTime start = QTime::fromMSecsSinceStartOfDay(
        int(qMin<qint64>(kLastMs, msOf(m_grid.gridStart) + qint64(row) * m_grid.granularity * 60000)));
    const bool prime = msOf(start) >= msOf(m_grid.primeStart) && msOf(start) < msOf(m_grid.primeEnd);
    const QRectF cells(left, band.top(), count * colW, band.height());
    p.fillRect(cells, prime ? QColor(Qt::white) : kOutsidePrime);

    p.setPen(QPen(m_gridLineColor, 0.15 * dpm));
    p.drawLine(QPointF(start.minute() == 0 ? band.left() : band.left() + headerW / 2, band.top()),
               QPointF(left + count * colW, band.top()));
    p.drawLine(QPointF(left, band.bottom()), QPointF(left + count * colW, band.bottom()));
    for (int c = 0; c <= count; ++c)
        p.drawLine(QPointF(left + c * colW, band.top()), QPointF(left + c * colW, band.bottom()));
    if (row == g.rows - 1)
        p.drawLine(QPointF(band.left(), band.bottom()), QPointF(left, band.bottom()));
    // Where the working day starts.
    if (m_grid.dayStart > m_grid.gridStart && msOf(m_grid.dayStart) >= msOf(start) &&
        msOf(m_grid.dayStart) < msOf(start) + m_grid.granularity * 60000) {
        const double y = band.top() + (msOf(m_grid.dayStart) - msOf(start)) / (m_grid.granularity * 60000.0) * band.height();
        p.setPen(QPen(QColor(0x00, 0x00, 0x80), 0.5 * dpm));
        p.drawLine(QPointF(left, y), QPointF(left + count * colW, y));
    }

    // The row header: the hour large, the minutes small, 24-hour.
    QFont large = m_grid.font;
    large.setPointSizeF(m_grid.font.pointSizeF() + 4);
    QFont small = m_grid.font;
    small.setPointSizeF(qMax(6.0, m_grid.font.pointSizeF() - 2));
    p.setPen(m_gridLineColor);
    const QRectF minutes(band.left() + headerW / 2 + dpm, band.top() + 0.3 * dpm, headerW / 2 - dpm, band.height());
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
    const double top = rowsTopMm * dpm;
    const QRectF area(left, top, g.colsPerPage * colW, (lastRow - firstRow + 1) * rowH);
    const double step = m_grid.granularity * 60000.0;
    const int gridStart = msOf(m_grid.gridStart);
    auto yOf = [&](int ms) { return top + ((ms - gridStart) / step - firstRow) * rowH; };
    p.setFont(m_grid.font);
    for (const Box& b : m_boxes) {
        if (b.col < first || b.col >= first + g.colsPerPage)
            continue;
        const double laneW = colW / b.lanes;
        QRectF box(left + (b.col - first) * colW + b.lane * laneW + 0.5 * dpm, yOf(b.startMs) + 0.25 * dpm,
                   laneW - dpm, yOf(b.endMs) - yOf(b.startMs) - 0.5 * dpm);
        const QRectF shown = box.intersected(area);
        if (shown.isEmpty())
            continue;
        p.save();
        p.setClipRect(area);
        p.fillRect(box, Qt::white);
        p.setPen(QPen(kMaroon, 0.25 * dpm));
        p.drawRect(box);
        // The text at the top of the part on this page, so that a box carried over from
        // the page before says what it is.
        p.setClipRect(shown.adjusted(0.5 * dpm, 0.3 * dpm, -0.5 * dpm, -0.3 * dpm));
        p.drawText(shown.adjusted(0.8 * dpm, 0.5 * dpm, -0.8 * dpm, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   b.times + QLatin1Char('\n') + b.text);
        p.restore();
    }
}

} // namespace rw::reports
