/*
 * Sends a print job's pages to one of three destinations: a printer, a PDF file or white pictures
 * held in memory. PagedOutput keeps the job's state (active, aborted, pages started) and turns
 * each hook that fails into a PrintError whose text names the file or the printer. The subclasses
 * supply only the hooks that start the job, start the next page, end the job and abort it. Callers
 * draw between begin() and end(), or hand a job to runPaintJob, which ends the output or aborts
 * it.
 */
#include "platform/PagedOutput.h"

#include <QDir>
#include <QObject>
#include <QPdfWriter>
#include <QPrinter>

namespace rw {

QPageLayout PageSetup::appliedTo(const QPageLayout& printers) const
{
    QPageLayout layout = printers;
    if (pageSize)
        layout.setPageSize(*pageSize);
    if (orientation)
        layout.setOrientation(*orientation);
    // Units are set before the margins so that the margins are read as millimetres.
    layout.setUnits(QPageLayout::Millimeter);
    layout.setMode(QPageLayout::StandardMode);
    // The job's margins are what it was laid out for; the printer's own limits apply
    // when the layout is set on it.
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(margins);
    return layout;
}

// ---- the job ------------------------------------------------------------------------

QString PagedOutput::failure(const QString& onPrinter, const QString& onFile, const QString& otherwise) const
{
    // A file is named before a printer, because a printer that prints to PDF reports both.
    // PrinterOutput never returns an empty printer name, so only pictures in memory reach the
    // plain text.
    if (!fileName().isEmpty())
        return onFile.arg(QDir::toNativeSeparators(fileName()));
    if (!printerName().isEmpty())
        return onPrinter.arg(printerName());
    return otherwise;
}

QPainter& PagedOutput::begin()
{
    // Calling begin() again while a job runs returns the same painter and does not restart the
    // job.
    if (m_active)
        return m_painter;
    if (!beginJob(m_painter))
        throw PrintError(failure(QObject::tr("The printer \"%1\" could not start the print job."),
                                 QObject::tr("The file \"%1\" could not be written."),
                                 QObject::tr("The print job could not start.")));
    // The counters are reset only once the device has started. The first page counts as started,
    // so pagesStarted() is 1 here.
    m_active = true;
    m_aborted = false;
    m_pages = 1;
    return m_painter;
}

void PagedOutput::newPage()
{
    // Outside a job this does nothing, and the page count stays as it is.
    if (!m_active)
        return;
    if (!nextPage(m_painter))
        throw PrintError(failure(QObject::tr("The printer \"%1\" could not start a new page."),
                                 QObject::tr("The file \"%1\" could not be written."),
                                 QObject::tr("The print job could not start a new page.")));
    ++m_pages;
}

void PagedOutput::end()
{
    if (!m_active)
        return;
    // The job is marked inactive before endJob is called. If ending throws, runPaintJob's abort()
    // then returns at once instead of acting on the job a second time.
    m_active = false;
    if (!endJob(m_painter))
        throw PrintError(failure(QObject::tr("The printer \"%1\" did not take the print job."),
                                 QObject::tr("The file \"%1\" could not be written."),
                                 QObject::tr("The print job could not be finished.")));
}

void PagedOutput::abort()
{
    if (!m_active)
        return;
    m_active = false;
    m_aborted = true;
    abortJob(m_painter);
}

// ---- the printer ----------------------------------------------------------------------

QPageLayout PrinterOutput::pageLayout() const { return m_printer.pageLayout(); }

int PrinterOutput::resolution() const { return m_printer.resolution(); }

QString PrinterOutput::printerName() const
{
    // Qt's default printer has an empty name, so it is shown as a readable phrase.
    return m_printer.printerName().isEmpty() ? QObject::tr("the default printer") : m_printer.printerName();
}

// A printer set to print to a file writes that file.
QString PrinterOutput::fileName() const
{
    // Only PDF output writes a file; native printing reports no file name.
    return m_printer.outputFormat() == QPrinter::PdfFormat ? m_printer.outputFileName() : QString();
}

bool PrinterOutput::beginJob(QPainter& painter) { return painter.begin(&m_printer); }

bool PrinterOutput::nextPage(QPainter&) { return m_printer.newPage(); }

void PrinterOutput::abortJob(QPainter& painter)
{
    m_printer.abort();
    if (painter.isActive())
        painter.end();
}

// ---- a PDF file -------------------------------------------------------------------------

PdfOutput::PdfOutput(const QString& path, const QPageLayout& layout, const QString& title, int resolution)
    : m_path(path), m_writer(std::make_unique<QPdfWriter>(path))
{
    m_writer->setResolution(resolution);
    m_writer->setPageLayout(layout);
    m_writer->setTitle(title);
    m_writer->setCreator(QStringLiteral("Rotawell"));
}

PdfOutput::~PdfOutput()
{
    // Ends the painter while m_writer still exists: the painter belongs to the base class and
    // outlives this class's members.
    if (m_painter.isActive())
        m_painter.end();
}

QPageLayout PdfOutput::pageLayout() const { return m_writer->pageLayout(); }

int PdfOutput::resolution() const { return m_writer->resolution(); }

bool PdfOutput::beginJob(QPainter& painter) { return painter.begin(m_writer.get()); }

bool PdfOutput::nextPage(QPainter&) { return m_writer->newPage(); }

// ---- pictures ---------------------------------------------------------------------------

ImageOutput::ImageOutput(const QPageLayout& layout, int resolution) : m_layout(layout), m_resolution(resolution) {}

bool ImageOutput::startImage(QPainter& painter)
{
    QImage page(m_layout.fullRectPixels(m_resolution).size(), QImage::Format_RGB32);
    // The image is null when the page size is empty or memory runs out; begin() or newPage() then
    // throws.
    if (page.isNull())
        return false;
    // For example, 300 dpi / 0.0254 = 11811.02, rounded to 11811 dots per metre.
    const int dotsPerMetre = qRound(m_resolution / 0.0254);
    page.setDotsPerMeterX(dotsPerMetre);
    page.setDotsPerMeterY(dotsPerMetre);
    page.fill(Qt::white);
    m_images.append(page);
    // The painter starts on the image held in the list, so its drawing ends up in pages().
    if (!painter.begin(&m_images.last()))
        return false;
    // As on a printer: the printable area's top left is the origin.
    painter.translate(m_layout.paintRectPixels(m_resolution).topLeft());
    return true;
}

bool ImageOutput::beginJob(QPainter& painter)
{
    // A second run keeps only its own pages.
    m_images.clear();
    return startImage(painter);
}

bool ImageOutput::nextPage(QPainter& painter)
{
    // Finishes the previous image before the next one is made.
    painter.end();
    return startImage(painter);
}

void runPaintJob(PagedOutput& output, const PaintJob& job)
{
    try {
        job(output);
        // end() is called inside the try so that a failure to deliver also aborts the job and
        // passes the error on.
        output.end();
    } catch (...) {
        output.abort();
        throw;
    }
}

} // namespace rw
