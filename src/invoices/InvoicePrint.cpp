/*
 * Lays out invoices on A4 portrait pages with 12 mm margins and paints them into a PagedOutput;
 * saveInvoicesPdf sends the same painting to a PDF file. InvoicePainter measures in millimetres
 * inside the printable area and converts to device pixels through px. paint draws the heading and
 * a column header, then one row per line. When the next row would not fit, it starts a continued
 * page with the header repeated. It ends with the total and, if paid, a paid line. paintInvoices
 * starts every invoice after the first on a new page.
 */
#include "invoices/InvoicePrint.h"

#include "database/Shared.h"
#include "dataui/Colours.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPageSize>

namespace rw::invoices {

namespace {

// Used for all four margins in invoicePageSetup.
constexpr double kMargin = 12; // millimetres
// Each invoice line takes one row of this height; cells are cut short, never wrapped.
constexpr double kRowHeight = 6;

QFont arial(double points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QString money(qint64 pence) { return QLocale().currencySymbol() + decimalFromPence(pence); }

// The columns of the lines, as shares of the printable width.
struct Column
{
    QString title;
    double share;
    Qt::Alignment align;
};
// The shares add up to exactly 1.00, so the Amount column ends at the right edge; the total's
// placement relies on that.
const QList<Column>& columns()
{
    static const QList<Column> c{{QStringLiteral("Date"), 0.14, Qt::AlignLeft},
                                 {QStringLiteral("Start"), 0.09, Qt::AlignLeft},
                                 {QStringLiteral("End"), 0.09, Qt::AlignLeft},
                                 {QStringLiteral("Carers"), 0.33, Qt::AlignLeft},
                                 {QStringLiteral("Carer hours"), 0.12, Qt::AlignRight},
                                 {QStringLiteral("Rate"), 0.10, Qt::AlignRight},
                                 {QStringLiteral("Amount"), 0.13, Qt::AlignRight}};
    return c;
}

// Draws one invoice's pages; the painter draws in the device's pixels.
class InvoicePainter
{
public:
    InvoicePainter(PagedOutput& output, const AgencyHeading& agency)
        : m_output(output), m_agency(agency), m_logo(imageFromPictureField(agency.logo))
    {
        // Dots per inch divided by 25.4 gives pixels per millimetre; at 600 dpi that is about
        // 23.6.
        m_mm = output.resolution() / 25.4;
        const QSizeF size = output.printableSizeMm();
        m_width = size.width();
        m_height = size.height();
    }

    void paint(const StoredInvoice& invoice, bool firstOfJob)
    {
        // For an invoice after the first, newPage runs before begin is asked for the painter.
        QPainter& p = firstOfJob ? m_output.begin() : (m_output.newPage(), m_output.begin());
        m_painter = &p;
        double y = heading(invoice);
        y = tableHeader(y);
        const QLocale locale;
        for (const InvoiceLine& line : invoice.lines) {
            // Keeps 14 mm free at the bottom. With a printable height of 273 mm, a row at y = 254
            // would end at 260, past 259, so the page breaks first.
            if (y + kRowHeight > m_height - 14) {
                m_output.newPage();
                // The continued title takes 7 mm from the top plus a 3 mm gap, so the repeated
                // header starts at 10 mm.
                y = text(QRectF(0, 0, m_width, 7), arial(11, true), kMaroon,
                         QStringLiteral("Invoice %1 for %2 (continued)")
                             .arg(invoice.code, monthTitle(invoice.year, invoice.month)),
                         Qt::AlignLeft) +
                    3;
                y = tableHeader(y);
            }
            // Carer hours count every carer. For example, 90 minutes with 2 carers passes 180
            // minutes to hoursText.
            const QStringList cells{locale.toString(line.startDate, QLocale::ShortFormat),
                                    line.startTime.toString(QStringLiteral("HH:mm")),
                                    line.endTime.toString(QStringLiteral("HH:mm")),
                                    line.carers.join(QStringLiteral(", ")),
                                    hoursText(line.minutes * line.carers.size()),
                                    money(line.ratePence),
                                    money(line.amountPence)};
            row(y, cells, arial(9));
            y += kRowHeight;
        }
        if (y + 16 > m_height) {
            m_output.newPage();
            y = 0;
        }
        rule(y + 1);
        // The Amount column starts at width × 0.87; at a 186 mm width that is 161.82 mm. "Total"
        // ends 2 mm before it.
        const double amountLeft = m_width * (1 - columns().last().share);
        text(QRectF(0, y + 3, amountLeft - 2, 7), arial(11, true), Qt::black, QStringLiteral("Total"), Qt::AlignRight);
        text(QRectF(amountLeft, y + 3, m_width - amountLeft, 7), arial(11, true), Qt::black,
             money(invoice.totalPence()), Qt::AlignRight);
        if (invoice.paid) {
            QString paid = QStringLiteral("Paid");
            if (invoice.paidDate.isValid())
                paid += QStringLiteral(" on ") + locale.toString(invoice.paidDate, QLocale::ShortFormat);
            // A blank method adds nothing; " Cheque " becomes "by cheque".
            if (!invoice.paidMethod.trimmed().isEmpty())
                paid += QStringLiteral(" by ") + invoice.paidMethod.trimmed().toLower();
            text(QRectF(0, y + 11, m_width, 6), arial(10), kNavy, paid, Qt::AlignLeft);
        }
    }

private:
    QRectF px(const QRectF& mm) const
    {
        return QRectF(mm.x() * m_mm, mm.y() * m_mm, mm.width() * m_mm, mm.height() * m_mm);
    }

    // Returns the bottom of the box, in millimetres.
    double text(const QRectF& mm, const QFont& font, const QColor& colour, const QString& s, Qt::Alignment align,
                bool wrap = false)
    {
        m_painter->setFont(font);
        m_painter->setPen(colour);
        const QRectF r = px(mm);
        QString shown = s;
        // Without wrapping, text is cut with an ellipsis to the box's width, so a long carer list
        // stays inside its column.
        if (!wrap)
            shown = QFontMetricsF(font, m_painter->device()).elidedText(s, Qt::ElideRight, r.width());
        m_painter->drawText(r, int(align | Qt::AlignVCenter) | (wrap ? Qt::TextWordWrap : 0), shown);
        // Gives the bottom of the box it was handed, not of the text drawn, so callers can stack
        // boxes at fixed heights.
        return mm.bottom();
    }

    void rule(double y)
    {
        m_painter->setPen(QPen(Qt::black, 0.3 * m_mm));
        m_painter->drawLine(QPointF(0, y * m_mm), QPointF(m_width * m_mm, y * m_mm));
    }

    // The agency, the client and the invoice's number and month; returns where the
    // lines begin.
    double heading(const StoredInvoice& invoice)
    {
        double left = 0;
        // A logo takes a 28 mm square at the top left and moves the agency text to start at 32 mm.
        // Without a logo the text starts at the left edge.
        if (!m_logo.isNull()) {
            m_painter->drawImage(px(QRectF(0, 0, 28, 28)), m_logo);
            left = 32;
        }
        text(QRectF(left, 0, m_width - left, 9), arial(16, true), kNavy, m_agency.name, Qt::AlignLeft);
        text(QRectF(left, 10, m_width - left, 14), arial(9), Qt::black, m_agency.officeLine,
             Qt::AlignLeft | Qt::AlignTop, true);
        // The fixed 34 mm clears both the logo (28 mm) and the office line box (10 to 24 mm).
        double y = 34;
        text(QRectF(0, y, m_width, 10), arial(18, true), kMaroon, QStringLiteral("INVOICE"), Qt::AlignLeft);
        y += 13;
        const double half = m_width / 2;
        // The client's name and address stack on the left and the number and month on the right;
        // the lines start 8 mm below whichever side ends lower.
        double left_y = text(QRectF(0, y, half, 6), arial(11, true), Qt::black, invoice.clientName, Qt::AlignLeft);
        for (const QString& line : invoice.address)
            left_y = text(QRectF(0, left_y, half, 5), arial(10), Qt::black, line, Qt::AlignLeft);
        double right_y = text(QRectF(half, y, half, 6), arial(11, true), Qt::black,
                              QStringLiteral("Invoice No. %1").arg(invoice.code), Qt::AlignRight);
        right_y = text(QRectF(half, right_y, half, 5), arial(10), Qt::black,
                       QStringLiteral("Month: %1").arg(monthTitle(invoice.year, invoice.month)), Qt::AlignRight);
        return qMax(left_y, right_y) + 8;
    }

    double tableHeader(double y)
    {
        QStringList titles;
        for (const Column& c : columns())
            titles << c.title;
        row(y, titles, arial(9, true));
        rule(y + kRowHeight);
        return y + kRowHeight + 1;
    }

    void row(double y, const QStringList& cells, const QFont& font)
    {
        double x = 0;
        for (int i = 0; i < columns().size(); ++i) {
            const double w = columns()[i].share * m_width;
            // A missing cell prints as empty text. Each cell is inset 0.5 mm on both sides of its
            // column.
            text(QRectF(x + 0.5, y, w - 1, kRowHeight), font, Qt::black, cells.value(i), columns()[i].align);
            x += w;
        }
    }

    PagedOutput& m_output;
    const AgencyHeading& m_agency;
    QImage m_logo;
    // Set by paint, and used by text, rule and row; those are only called during paint.
    QPainter* m_painter = nullptr;
    double m_mm = 1;
    double m_width = 0;
    double m_height = 0;
};

} // namespace

PageSetup invoicePageSetup(const QString& title)
{
    PageSetup setup;
    setup.title = title;
    setup.pageSize = QPageSize(QPageSize::A4);
    setup.orientation = QPageLayout::Portrait;
    setup.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    return setup;
}

void paintInvoices(PagedOutput& output, const AgencyHeading& agency, const QList<StoredInvoice>& invoices)
{
    InvoicePainter painter(output, agency);
    // Only the first invoice starts on the page that begin opens; every later one calls newPage
    // first.
    bool first = true;
    for (const StoredInvoice& invoice : invoices) {
        painter.paint(invoice, first);
        first = false;
    }
}

void saveInvoicesPdf(const QString& path, const AgencyHeading& agency, const QList<StoredInvoice>& invoices)
{
    const PageSetup setup = invoicePageSetup(QStringLiteral("Invoices"));
    // The invoice page setup is applied to an A4 portrait layout with no margins, giving the PDF's
    // page layout.
    const QPageLayout layout = setup.appliedTo(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    PdfOutput pdf(path, layout, setup.title);
    paintInvoices(pdf, agency, invoices);
    // The PDF is ended once, after the last invoice has been painted.
    pdf.end();
}

} // namespace rw::invoices
