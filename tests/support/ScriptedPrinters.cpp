/*
 * Draws each print or preview job into a PDF file or into page images and appends a record to
 * jobs; printed and previewed split that list by the preview flag.
 */
#include "support/ScriptedPrinters.h"

#include <QDir>
#include <QPrinter>
#include <memory>

namespace rwtest {

ScriptedPrintJob ScriptedPrinterService::run(QPrinter& printer, const rw::PageSetup& setup, const rw::PaintJob& job,
                                             bool preview)
{
    ScriptedPrintJob done;
    done.title = setup.title;
    done.layout = setup.appliedTo(printer.pageLayout());
    done.preview = preview;
    std::unique_ptr<rw::PagedOutput> out;
    rw::ImageOutput* images = nullptr;
    if (!outputFolder.isEmpty()) {
        // Numbering counts jobs of both kinds, so a preview after one print writes preview-2.pdf.
        done.file = QDir(outputFolder).filePath(QStringLiteral("%1-%2.pdf")
                                                    .arg(preview ? QStringLiteral("preview") : QStringLiteral("print"))
                                                    .arg(jobs.size() + 1));
        out = std::make_unique<rw::PdfOutput>(done.file, done.layout, done.title, 600);
    } else {
        auto img = std::make_unique<rw::ImageOutput>(done.layout, imageResolution);
        images = img.get();
        out = std::move(img);
    }
    // Runs after drawing, so pages, aborted and images show what runPaintJob left in out.
    auto record = [&] {
        done.pages = out->pagesStarted();
        done.aborted = out->aborted();
        if (images)
            done.images = images->pages();
        jobs.append(done);
    };
    try {
        rw::runPaintJob(*out, job);
    } catch (...) {
        // A job that throws is still recorded before the exception goes on, so a test can inspect
        // the partial output.
        record();
        throw;
    }
    record();
    return done;
}

void ScriptedPrinterService::print(QPrinter& printer, const rw::PageSetup& setup, const rw::PaintJob& job)
{
    run(printer, setup, job, false);
}

void ScriptedPrinterService::preview(QPrinter& printer, const rw::PageSetup& setup, const rw::PaintJob& job, QWidget*)
{
    run(printer, setup, job, true);
    // A second, non-preview job is recorded, as when the user prints from the preview window.
    if (printFromPreview)
        run(printer, setup, job, false);
}

QList<ScriptedPrintJob> ScriptedPrinterService::printed() const
{
    QList<ScriptedPrintJob> out;
    for (const ScriptedPrintJob& j : jobs)
        if (!j.preview)
            out << j;
    return out;
}

QList<ScriptedPrintJob> ScriptedPrinterService::previewed() const
{
    QList<ScriptedPrintJob> out;
    for (const ScriptedPrintJob& j : jobs)
        if (j.preview)
            out << j;
    return out;
}

} // namespace rwtest
