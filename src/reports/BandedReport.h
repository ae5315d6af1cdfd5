#pragma once
// The banded report that the daily appointment list and the printed day schedule are
// both laid out with. A report runs over rows (a dataset, or numbered rows) and puts
// bands on pages:
//  - the page header at the top of every page, the first included;
//  - a group header whenever its key changes, on a new page when the group asks for
//    one, and again at the top of the next page when a group runs over a page;
//  - a detail band for every row, on the next page when it does not fit;
//  - the page footer at the bottom of every page, the last included;
//  - overlays drawn last over the whole printable area of every page.
// Elements are fixed texts, data fields, pictures, page numbers and drawings; a text's
// print callback may replace what it prints. A text that wraps takes as many lines as
// it needs: its band grows, and what lies below it in the band moves down, so nothing
// is cut. Laying out and drawing are apart: the pages are laid out once (in
// millimetres, with every text and line break decided) and can then be drawn on any
// paged output, a printer, a preview or a PDF alike.
#include "platform/PagedOutput.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rw {
class Dataset;
}

namespace rw::report {

// The rows a report runs over, one current at a time.
class ReportSource
{
public:
    virtual ~ReportSource() = default;
    virtual bool first() = 0; // false when there are no rows
    virtual bool next() = 0;  // false past the last row
    virtual QVariant value(const QString& field) = 0;
};

// A dataset's rows, moving its current row as the report goes.
class DatasetSource : public ReportSource
{
public:
    explicit DatasetSource(Dataset* dataset) : m_dataset(dataset) {}
    bool first() override;
    bool next() override;
    QVariant value(const QString& field) override;

private:
    Dataset* m_dataset;
};

// Rows numbered from 0, for reports whose bands draw what the row number stands for.
class NumberedSource : public ReportSource
{
public:
    explicit NumberedSource(int count) : m_count(count) {}
    bool first() override;
    bool next() override;
    QVariant value(const QString&) override { return m_row; }

private:
    int m_count;
    int m_row = 0;
};

struct LaidOutPage;

// What a drawing element is handed: where to draw, in the device's pixels.
struct DrawContext
{
    QPainter& painter;
    QRectF rect;      // the element's place on the page
    double dotsPerMm; // the device's pixels per millimetre
    int row;          // the row the band was printed for (-1 for page bands)
    const LaidOutPage& page;
    QPointF at(double xMm, double yMm) const { return {xMm * dotsPerMm, yMm * dotsPerMm}; }
};

struct ReportElement
{
    // A page number's text is a pattern: %1 the page, %2 the pages ("Page %1 of %2").
    enum class Kind { Text, DataField, Picture, Drawing, PageNumber };
    QString name;
    Kind kind = Kind::Text;
    // Millimetres within the band; a width of 0 reaches the band's right edge, and a
    // drawing without a rectangle covers the whole band.
    QRectF rect;
    QFont font;
    QColor colour = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    // Texts: broken into lines at the element's width (words kept whole where they
    // fit), the element as tall as its lines.
    bool wordWrap = false;
    QString text; // a text's own
    // Data fields and pictures: the field, from the report's rows or another source.
    QString dataField;
    ReportSource* dataSource = nullptr;
    std::function<QString(const QVariant&)> format; // a data field's value as text
    QImage picture;                                 // a picture not bound to a field
    Qt::PenStyle frame = Qt::NoPen;                 // a picture's frame
    // Called each time the element is printed with the text it is about to print.
    std::function<void(QString& text)> onPrint;
    std::function<void(const DrawContext&)> draw; // a drawing
};

enum class BandType { PageHeader, GroupHeader, Detail, PageFooter, Overlay };

struct ReportBand
{
    QString name;
    BandType type = BandType::Detail;
    double height = 0; // millimetres
    QList<ReportElement> elements;
    // A group header: the key of the current row; a change starts a group.
    std::function<QVariant()> groupKey;
    bool forceNewPage = false;
    bool reprintOnNewPage = false;
};

// The pages as laid out: every band in its place with the texts it prints.
struct LaidOutElement
{
    const ReportElement* element;
    QRectF rect; // millimetres from the printable area's top left
    QString text;
    QImage picture;
};

struct LaidOutBand
{
    const ReportBand* band;
    double top;
    double height; // the band's own, or more where a text wrapped
    int row;
    QList<LaidOutElement> elements;
};

struct LaidOutPage
{
    QList<LaidOutBand> bands;
    // The rows printed on the page as details, first to last (-1 when none).
    int firstRow = -1;
    int lastRow = -1;
};

struct ReportDocument
{
    QSizeF printable; // millimetres
    QList<LaidOutPage> pages;
};

class BandedReport
{
public:
    BandedReport() = default;
    BandedReport(const BandedReport&) = delete;
    BandedReport& operator=(const BandedReport&) = delete;

    void setSource(ReportSource* source) { m_source = source; }
    ReportSource* source() const { return m_source; }
    // Runs before the report is laid out, each time.
    std::function<void()> beforePrint;

    ReportBand& addBand(const QString& name, BandType type, double height);
    ReportBand* band(const QString& name) const;
    // An element by its name, in whichever band holds it.
    ReportElement* element(const QString& name) const;

    // Lays the report out on pages of the given printable size. pageDone is told each
    // page as it is finished and may stop the work by returning false: nullopt then.
    std::optional<ReportDocument> layout(const QSizeF& printableMm,
                                         const std::function<bool(int page)>& pageDone = {}) const;
    // Draws the pages on the output, from begin to end. pageSent is told each page
    // after it is drawn (page, of pages) and may stop the job by returning false: the
    // output is then aborted and false returned.
    static bool render(const ReportDocument& document, PagedOutput& output,
                       const std::function<bool(int page, int pages)>& pageSent = {});
    // One page on a painter whose origin is the printable area's top left.
    static void drawPage(QPainter& painter, const LaidOutPage& page, double dotsPerMm);

    // A text broken into lines no wider than widthMm in that font, joined by line
    // breaks; a word wider than a line is broken where it must.
    static QString wrapped(const QString& text, const QFont& font, double widthMm);
    // The distance from one line of the font to the next, in millimetres.
    static double lineHeightMm(const QFont& font);
    static double textWidthMm(const QString& text, const QFont& font);

private:
    std::vector<std::unique_ptr<ReportBand>> m_bands;
    ReportSource* m_source = nullptr;
};

} // namespace rw::report
