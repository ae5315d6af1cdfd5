/*
 * Lays out a banded report on pages in millimetres and draws those pages on a paged output. layout
 * sorts the bands by type into a Paginator, whose run walks the source's rows, finds group key
 * changes, builds each band with its texts resolved and wrapped, and places bands on pages,
 * starting a new page when the body would pass the footers. Page numbers are filled in only after
 * every page exists. render and drawPage then scale the millimetres to device pixels and paint
 * each element. Every text is measured on one fixed 1200 dpi image, so line breaks come out the
 * same on any output.
 */
#include "reports/BandedReport.h"

#include "database/Dataset.h"
#include "database/Shared.h"

#include <QFontMetricsF>
#include <QPainter>

#include <numeric>

namespace rw::report {

namespace {
// Bands are placed in millimetres; this much is rounding, not overflow.
constexpr double kSlack = 1e-6;

// A null or otherwise typed value gives a null image, which drawPage leaves undrawn.
QImage pictureOf(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QImage)
        return v.value<QImage>();
    if (v.metaType().id() == QMetaType::QByteArray)
        return imageFromPictureField(v.toByteArray());
    return {};
}
} // namespace

// ---- sources ----------------------------------------------------------------------------

bool DatasetSource::first()
{
    // No dataset, or a closed one, counts as having no rows, so only the page bands are printed.
    if (!m_dataset || !m_dataset->isActive())
        return false;
    m_dataset->first();
    return !m_dataset->eof();
}

bool DatasetSource::next()
{
    if (!m_dataset || !m_dataset->isActive())
        return false;
    m_dataset->next();
    return !m_dataset->eof();
}

QVariant DatasetSource::value(const QString& field)
{
    // A closed or empty dataset has no values to print.
    if (!m_dataset || !m_dataset->isActive() || m_dataset->isEmpty())
        return {};
    return m_dataset->value(field);
}

// A count of 0 or less gives no rows.
bool NumberedSource::first()
{
    m_row = 0;
    return m_count > 0;
}

bool NumberedSource::next()
{
    // With a count of 3: first gives row 0, then next gives rows 1 and 2, then false with row 3;
    // further calls stay false and leave the row at 3.
    if (m_row >= m_count)
        return false;
    return ++m_row < m_count;
}

// ---- the report -------------------------------------------------------------------------

ReportBand& BandedReport::addBand(const QString& name, BandType type, double height)
{
    // Each band lives in its own allocation, so the returned reference and the pointers from
    // band() stay valid as more bands are added.
    auto band = std::make_unique<ReportBand>();
    band->name = name;
    band->type = type;
    band->height = height;
    m_bands.push_back(std::move(band));
    return *m_bands.back();
}

// With two bands of the same name, the one added first is found.
ReportBand* BandedReport::band(const QString& name) const
{
    for (const auto& b : m_bands)
        if (b->name == name)
            return b.get();
    return nullptr;
}

// Bands are searched in the order they were added, then the elements of each band in order; the
// pointer holds only while that band's element list is not changed.
ReportElement* BandedReport::element(const QString& name) const
{
    for (const auto& b : m_bands)
        for (ReportElement& e : b->elements)
            if (e.name == name)
                return &e;
    return nullptr;
}

namespace {
// Texts are measured on a device of this resolution: fine enough that a line measured
// here fits where a printer or a PDF draws it.
constexpr double kMeasureDpi = 1200;
// Lines are broken a little short of the width, for devices that set text wider.
constexpr double kWrapSlack = 0.98;

// Built once on first use: 1200 / 0.0254 is 47244.09 dots per metre, rounded to 47244.
const QPaintDevice* measuringDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMetre = qRound(kMeasureDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return &device;
}

// The kinds whose text may be wrapped; pictures and drawings have none.
bool isText(ReportElement::Kind kind)
{
    return kind == ReportElement::Kind::Text || kind == ReportElement::Kind::DataField ||
           kind == ReportElement::Kind::PageNumber;
}

// One run of the layout: the page being filled and where.
class Paginator
{
public:
    // pageDone is kept by reference, so the function passed in must outlive the run; layout passes
    // its own parameter, which does.
    Paginator(const QSizeF& printable, ReportSource* source, const std::function<bool(int)>& pageDone)
        : m_printable(printable), m_source(source), m_pageDone(pageDone)
    {
    }

    QList<const ReportBand*> headers, groups, details, footers, overlays;

    bool run(ReportDocument& document)
    {
        m_document = &document;
        double footers = 0;
        for (const ReportBand* f : std::as_const(this->footers))
            footers += f->height;
        // On a printable height of 277 with footers of 10 and 5, the body ends at 262.
        m_bodyBottom = m_printable.height() - footers;
        // Headers go on before any row is read, so a report with no rows is still one page with
        // its headers and footers.
        startPage();
        QList<QVariant> keys(groups.size());
        m_open = 0;
        int row = 0;
        for (bool has = m_source && m_source->first(); has; has = m_source->next(), ++row) {
            m_row = row;
            // The outermost group whose key changed starts anew, and every group within it.
            qsizetype changed = -1;
            for (qsizetype i = 0; i < groups.size(); ++i) {
                const QVariant key = groups[i]->groupKey ? groups[i]->groupKey() : QVariant();
                // With groups A and B and keys (x,1) then (x,2), only B starts anew; a following
                // (y,2) starts both. A group without a key function has a null key and starts only
                // on row 0.
                if (changed < 0 && (row == 0 || key != keys[i]))
                    changed = i;
                // Every group's key is kept, including those inside the one that changed, so the
                // next row compares against this row's keys.
                keys[i] = key;
            }
            // The row's details are built before its headers so their height is known when a
            // header is kept with them.
            QList<LaidOutBand> rowDetails;
            double detailsHeight = 0;
            for (const ReportBand* d : std::as_const(details)) {
                rowDetails << build(*d, row);
                detailsHeight += rowDetails.last().height;
            }
            if (changed >= 0) {
                // The groups starting anew do not count as open yet, so a page break while their
                // headers are placed repeats only the outer headers.
                m_open = changed;
                for (qsizetype i = changed; i < groups.size(); ++i) {
                    const ReportBand* g = groups[i];
                    // The break is skipped when no body is on the page yet, so a forced break
                    // never leaves a page with headers only.
                    if (g->forceNewPage && m_bodyOnPage && !newPage())
                        return false;
                    // A header keeps its first row with it.
                    LaidOutBand header = build(*g, row);
                    // Header height plus all of the row's details: a header whose first row would
                    // not fit goes to the next page with it.
                    if (!placeBody(header, header.height + detailsHeight))
                        return false;
                    m_open = i + 1;
                }
            }
            for (LaidOutBand& d : rowDetails) {
                if (!placeBody(d, d.height))
                    return false;
                // A page's first and last rows are those of the details placed on it; a page
                // holding only headers keeps -1.
                if (m_page.firstRow < 0)
                    m_page.firstRow = row;
                m_page.lastRow = row;
            }
        }
        m_row = -1;
        // The last page is finished even when it holds no rows.
        if (!finishPage())
            return false;
        numberPages();
        return true;
    }

private:
    // A band's elements with their texts, in the band's own place (top 0): a text that
    // wraps grows, and what lies below it moves down as far.
    LaidOutBand build(const ReportBand& band, int row) const
    {
        // An overlay's band is the whole printable height; every other band starts at its given
        // height.
        const double height = band.type == BandType::Overlay ? m_printable.height() : band.height;
        LaidOutBand laid{&band, 0, height, row, {}};
        QList<double> growth;
        for (const ReportElement& e : band.elements) {
            QRectF r = e.rect;
            // A drawing without a place of its own covers its band.
            if (e.kind == ReportElement::Kind::Drawing && r.isNull())
                r = QRectF(0, 0, m_printable.width(), height);
            if (r.width() <= 0)
                r.setWidth(m_printable.width() - r.x());
            LaidOutElement out{&e, r, {}, {}};
            // An element's own source, when set, takes the place of the report's rows.
            ReportSource* source = e.dataSource ? e.dataSource : m_source;
            switch (e.kind) {
            case ReportElement::Kind::Text:
            case ReportElement::Kind::PageNumber:
                out.text = e.text;
                break;
            case ReportElement::Kind::DataField: {
                const QVariant v = source && !e.dataField.isEmpty() ? source->value(e.dataField) : QVariant();
                out.text = e.format ? e.format(v) : v.toString();
                break;
            }
            case ReportElement::Kind::Picture:
                out.picture = e.dataField.isEmpty() || !source ? e.picture : pictureOf(source->value(e.dataField));
                break;
            case ReportElement::Kind::Drawing:
                break;
            }
            // A page number's text is not given to onPrint; numberPages sets that text later.
            if (e.onPrint && (e.kind == ReportElement::Kind::Text || e.kind == ReportElement::Kind::DataField))
                e.onPrint(out.text);
            double grows = 0;
            if (e.wordWrap && isText(e.kind) && !out.text.isEmpty()) {
                out.text = BandedReport::wrapped(out.text, e.font, r.width());
                const double needed = (out.text.count(QLatin1Char('\n')) + 1) * BandedReport::lineHeightMm(e.font);
                // Three lines of 4.2 make 12.6, so an element 5 high grows by 7.6; text that fits
                // grows by nothing.
                grows = qMax(0.0, needed - r.height());
            }
            laid.elements.append(out);
            growth.append(grows);
        }
        // Elements in order from the top: each moves down by the most that an element
        // ending above it moved and grew.
        QList<qsizetype> order(laid.elements.size());
        std::iota(order.begin(), order.end(), 0);
        // Stable sorting keeps elements with the same top in the order they were defined.
        std::stable_sort(order.begin(), order.end(), [&laid](qsizetype a, qsizetype b) {
            return laid.elements[a].rect.top() < laid.elements[b].rect.top();
        });
        QList<double> shift(laid.elements.size(), 0.0);
        double extra = 0;
        for (qsizetype k = 0; k < order.size(); ++k) {
            const qsizetype i = order[k];
            for (qsizetype m = 0; m < k; ++m) {
                const qsizetype above = order[m];
                // Only an element that grew and ends at or above this one's top pushes it; an
                // element beside a grown one, overlapping it in height, stays. With A at 0, 5 high
                // and grown 7.6, both B at 5 and C at 10 move down 7.6.
                if (growth[above] > 0 &&
                    laid.elements[above].rect.bottom() <= laid.elements[i].rect.top() + kSlack)
                    shift[i] = qMax(shift[i], shift[above] + growth[above]);
            }
            // The band grows by the largest push any element's bottom received, 7.6 in that
            // example.
            extra = qMax(extra, shift[i] + growth[i]);
        }
        for (qsizetype i = 0; i < laid.elements.size(); ++i) {
            QRectF& r = laid.elements[i].rect;
            r.translate(0, shift[i]);
            r.setHeight(r.height() + growth[i]);
        }
        laid.height += extra;
        return laid;
    }

    // The band is taken by value, and its element rectangles move from band coordinates to page
    // coordinates.
    void place(LaidOutBand laid, double top)
    {
        laid.top = top;
        for (LaidOutElement& e : laid.elements)
            e.rect.translate(0, top);
        m_page.bands.append(laid);
    }

    void startPage()
    {
        m_page = LaidOutPage{};
        m_y = 0;
        m_bodyOnPage = false;
        for (const ReportBand* h : std::as_const(headers)) {
            place(build(*h, -1), m_y);
            m_y += h->height;
        }
    }

    bool finishPage()
    {
        // Footers stack from the body's bottom downwards; overlays all start at the page's top.
        double y = m_bodyBottom;
        for (const ReportBand* f : std::as_const(footers)) {
            place(build(*f, -1), y);
            y += f->height;
        }
        for (const ReportBand* o : std::as_const(overlays))
            place(build(*o, -1), 0);
        m_document->pages.append(m_page);
        // pageDone is given the count of pages laid out so far, the page just finished.
        return !m_pageDone || m_pageDone(int(m_document->pages.size()));
    }

    // Page numbers are known once every page is laid out.
    void numberPages()
    {
        const int pages = int(m_document->pages.size());
        for (int p = 0; p < pages; ++p)
            for (LaidOutBand& b : m_document->pages[p].bands)
                for (LaidOutElement& e : b.elements)
                    if (e.element->kind == ReportElement::Kind::PageNumber)
                        e.text = e.element->text.arg(p + 1).arg(pages);
    }

    // A new page, with the headers of the groups still open printed again.
    bool newPage()
    {
        if (!finishPage())
            return false;
        startPage();
        // Only groups opened for the current row, up to m_open, are repeated, each built for the
        // row being placed.
        for (qsizetype i = 0; i < m_open; ++i) {
            const ReportBand* g = groups[i];
            if (!g->reprintOnNewPage)
                continue;
            LaidOutBand again = build(*g, m_row);
            const double height = again.height;
            place(std::move(again), m_y);
            // The reprinted header advances by its laid-out height, which includes any growth from
            // wrapping.
            m_y += height;
        }
        return true;
    }

    // A group header or a detail: on the next page when `needed` does not fit, unless
    // the page holds nothing of the body yet (a band taller than a page goes where it is).
    bool placeBody(LaidOutBand band, double needed)
    {
        // At y 250 with 15 needed and the body ending at 262, the band goes to the next page; on a
        // page with no body yet it is placed even where it overruns.
        if (m_y + needed > m_bodyBottom + kSlack && m_bodyOnPage && !newPage())
            return false;
        const double height = band.height;
        place(std::move(band), m_y);
        m_y += height;
        m_bodyOnPage = true;
        return true;
    }

    QSizeF m_printable;
    ReportSource* m_source;
    const std::function<bool(int)>& m_pageDone;
    ReportDocument* m_document = nullptr;
    LaidOutPage m_page;
    double m_y = 0;
    double m_bodyBottom = 0;
    bool m_bodyOnPage = false;
    qsizetype m_open = 0; // groups whose header stands for the current row
    int m_row = -1;
};
} // namespace

// beforePrint runs first, so it may still change bands and elements; within each type, bands keep
// the order they were added.
std::optional<ReportDocument> BandedReport::layout(const QSizeF& printableMm,
                                                   const std::function<bool(int page)>& pageDone) const
{
    if (beforePrint)
        beforePrint();
    Paginator p(printableMm, m_source, pageDone);
    for (const auto& b : m_bands) {
        switch (b->type) {
        case BandType::PageHeader:
            p.headers << b.get();
            break;
        case BandType::GroupHeader:
            p.groups << b.get();
            break;
        case BandType::Detail:
            p.details << b.get();
            break;
        case BandType::PageFooter:
            p.footers << b.get();
            break;
        case BandType::Overlay:
            p.overlays << b.get();
            break;
        }
    }
    ReportDocument document{printableMm, {}};
    // A page callback that returned false ends the work with no document.
    if (!p.run(document))
        return std::nullopt;
    return document;
}

bool BandedReport::render(const ReportDocument& document, PagedOutput& output,
                          const std::function<bool(int page, int pages)>& pageSent)
{
    QPainter& painter = output.begin();
    // At 600 dpi this is about 23.62 pixels per millimetre.
    const double dotsPerMm = output.resolution() / 25.4;
    const int pages = int(document.pages.size());
    for (int i = 0; i < pages; ++i) {
        // A new page comes before every page but the first; a document with no pages just begins
        // and ends the output.
        if (i > 0)
            output.newPage();
        drawPage(painter, document.pages[i], dotsPerMm);
        // The check comes after the page is drawn, so the page that stops the job is already on
        // the output when it is aborted.
        if (pageSent && !pageSent(i + 1, pages)) {
            output.abort();
            return false;
        }
    }
    output.end();
    return true;
}

void BandedReport::drawPage(QPainter& painter, const LaidOutPage& page, double dotsPerMm)
{
    auto px = [dotsPerMm](const QRectF& mm) {
        return QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm);
    };
    for (const LaidOutBand& band : page.bands) {
        for (const LaidOutElement& e : band.elements) {
            const ReportElement& el = *e.element;
            const QRectF r = px(e.rect);
            switch (el.kind) {
            case ReportElement::Kind::Text:
            case ReportElement::Kind::DataField:
            case ReportElement::Kind::PageNumber:
                if (e.text.isEmpty())
                    break;
                painter.setFont(el.font);
                painter.setPen(el.colour);
                // A wrapped text was broken to fit: its lines are drawn whole.
                painter.drawText(r, int(el.alignment) | (el.wordWrap ? Qt::TextDontClip : Qt::TextSingleLine),
                                 e.text);
                break;
            case ReportElement::Kind::Picture:
                if (!e.picture.isNull())
                    painter.drawImage(r, e.picture);
                if (el.frame != Qt::NoPen) {
                    // The frame is a quarter millimetre wide on any device.
                    painter.setPen(QPen(Qt::black, 0.25 * dotsPerMm, el.frame));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(r);
                }
                break;
            case ReportElement::Kind::Drawing:
                if (el.draw) {
                    // Saving and restoring the painter keeps a drawing's pen, brush and transform
                    // from reaching later elements.
                    painter.save();
                    el.draw(DrawContext{painter, r, dotsPerMm, band.row, page});
                    painter.restore();
                }
                break;
            }
        }
    }
}

} // namespace rw::report

namespace rw::report {

double BandedReport::lineHeightMm(const QFont& font)
{
    // Pixels at 1200 dpi times 25.4 / 1200: a line spacing of 56.7 pixels is 1.2 mm.
    return QFontMetricsF(font, measuringDevice()).lineSpacing() * 25.4 / kMeasureDpi;
}

double BandedReport::textWidthMm(const QString& text, const QFont& font)
{
    return QFontMetricsF(font, measuringDevice()).horizontalAdvance(text) * 25.4 / kMeasureDpi;
}

QString BandedReport::wrapped(const QString& text, const QFont& font, double widthMm)
{
    const QFontMetricsF metrics(font, measuringDevice());
    // 100 mm becomes 98 mm, about 4630.7 measuring pixels.
    const double width = widthMm * kWrapSlack * kMeasureDpi / 25.4;
    auto fits = [&](const QString& s) { return metrics.horizontalAdvance(s) <= width; };
    QStringList lines;
    // Line breaks already in the text are kept; an empty paragraph fits and stays an empty line.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (fits(paragraph)) {
            lines << paragraph;
            continue;
        }
        QString line;
        // Runs of spaces collapse to one in a paragraph that needs rewrapping; a paragraph that
        // fits keeps its spacing.
        for (QString word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (fits(longer)) {
                line = longer;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            // A word wider than a line goes on as many lines as it needs.
            while (!fits(word) && word.size() > 1) {
                // The longest prefix that fits is taken, never under one character; the size test
                // keeps a single character that does not fit from looping forever.
                qsizetype n = word.size() - 1;
                while (n > 1 && !fits(word.left(n)))
                    --n;
                lines << word.left(n);
                word = word.mid(n);
            }
            // What is left of the word starts the next line.
            line = word;
        }
        // The last line is kept even when empty, as for a paragraph of spaces only.
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace rw::report
