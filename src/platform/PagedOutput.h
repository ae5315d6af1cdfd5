#pragma once
// Where printed pages go: the printer in use, a PDF file or pictures in memory. The
// reports and the printed schedules draw on whichever they are handed, the same way,
// so what the printer receives is what a test reads back from a PDF.
//
// A painter from begin() draws in the device's pixels with the origin at the top left
// of the printable area (inside the margins).
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QPdfWriter;
class QPrinter;

namespace rw {

// The printer or the file refused the job or a page; the text names which.
class PrintError : public std::runtime_error
{
public:
    explicit PrintError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// What a print job asks of the page: its name in the print queue, and the paper and
// margins where the job fixes them (the printer's own set-up otherwise).
struct PageSetup
{
    QString title;
    std::optional<QPageSize> pageSize;
    std::optional<QPageLayout::Orientation> orientation;
    QMarginsF margins; // millimetres

    // The printer's layout with what this job fixes put over it.
    QPageLayout appliedTo(const QPageLayout& printers) const;
};

class PagedOutput
{
public:
    virtual ~PagedOutput() = default;

    virtual QPageLayout pageLayout() const = 0;
    virtual int resolution() const = 0; // dots per inch
    // The printable area in millimetres.
    QSizeF printableSizeMm() const { return pageLayout().paintRect(QPageLayout::Millimeter).size(); }

    // Starts the job on its first page. Throws PrintError when it cannot start.
    QPainter& begin();
    // Ends a page and starts the next. Throws PrintError.
    void newPage();
    // Ends the job: every page drawn is delivered.
    void end();
    // Stops the job: pages already delivered stay so, nothing more follows.
    void abort();

    bool active() const { return m_active; }
    int pagesStarted() const { return m_pages; }
    bool aborted() const { return m_aborted; }

    // What the pages go to, as the user knows it: a printer's name or a file's path
    // (empty for pictures in memory).
    virtual QString printerName() const { return {}; }
    virtual QString fileName() const { return {}; }

protected:
    virtual bool beginJob(QPainter& painter) = 0;
    virtual bool nextPage(QPainter& painter) = 0;
    virtual bool endJob(QPainter& painter) { return painter.end(); }
    virtual void abortJob(QPainter& painter) { painter.end(); }
    QPainter m_painter;

private:
    QString failure(const QString& onPrinter, const QString& onFile, const QString& otherwise) const;
    bool m_active = false;
    bool m_aborted = false;
    int m_pages = 0;
};

// The program's printer. The job's layout and title are set on it by the printer
// service, which gives the printer back its own set-up afterwards.
class PrinterOutput : public PagedOutput
{
public:
    explicit PrinterOutput(QPrinter& printer) : m_printer(printer) {}
    QPageLayout pageLayout() const override;
    int resolution() const override;
    QString printerName() const override;
    QString fileName() const override;

protected:
    bool beginJob(QPainter& painter) override;
    bool nextPage(QPainter& painter) override;
    void abortJob(QPainter& painter) override;

private:
    QPrinter& m_printer;
};

// A PDF file.
class PdfOutput : public PagedOutput
{
public:
    PdfOutput(const QString& path, const QPageLayout& layout, const QString& title, int resolution = 1200);
    ~PdfOutput() override;
    QPageLayout pageLayout() const override;
    int resolution() const override;
    QString path() const { return m_path; }
    QString fileName() const override { return m_path; }

protected:
    bool beginJob(QPainter& painter) override;
    bool nextPage(QPainter& painter) override;

private:
    QString m_path;
    std::unique_ptr<QPdfWriter> m_writer;
};

// Pictures in memory, one per page, white, at the given resolution.
class ImageOutput : public PagedOutput
{
public:
    ImageOutput(const QPageLayout& layout, int resolution);
    QPageLayout pageLayout() const override { return m_layout; }
    int resolution() const override { return m_resolution; }
    const QList<QImage>& pages() const { return m_images; }

protected:
    bool beginJob(QPainter& painter) override;
    bool nextPage(QPainter& painter) override;

private:
    bool startImage(QPainter& painter);
    QPageLayout m_layout;
    int m_resolution;
    QList<QImage> m_images;
};

// What a job draws, on the output it is handed.
using PaintJob = std::function<void(PagedOutput& output)>;

// Runs a job on an output: delivered when the job ends normally, stopped (and the
// failure passed on) when it throws.
void runPaintJob(PagedOutput& output, const PaintJob& job);

} // namespace rw
