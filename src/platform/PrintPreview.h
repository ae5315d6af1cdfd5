#pragma once
// The print preview: a job's pages as they will print, from which the user prints them
// or saves them as a PDF file. The preview works on a printer of its own, made from the
// program's printer: what the user chooses in its print dialog (another printer, or
// printing to a file) serves this job only, and every later print still goes to the
// printer chosen in File, Printer Setup.
#include "platform/PagedOutput.h"

#include <QDialog>
#include <memory>

class QPrinter;
class QPrintPreviewWidget;

namespace rw {

namespace Ui {
class PrintPreview;
}

class PrintPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    // programPrinter: where the preview's own printer is copied from; setup and job:
    // what is previewed.
    PrintPreviewDialog(const QPrinter& programPrinter, const PageSetup& setup, PaintJob job,
                       QWidget* parent = nullptr);
    ~PrintPreviewDialog() override;

    // The printer the preview prints to: its own.
    QPrinter& printer() const { return *m_printer; }
    QPrintPreviewWidget* previewWidget() const { return m_preview; }

    // Handlers.
    void onPrintClicked();
    void onSaveAsPdfClicked();

private:
    // Runs the job on an output; a failure is told, naming the printer or the file.
    bool runOn(PagedOutput& output);

    std::unique_ptr<Ui::PrintPreview> m_ui;
    std::unique_ptr<QPrinter> m_printer;
    PageSetup m_setup;
    PaintJob m_job;
    QPrintPreviewWidget* m_preview = nullptr;
};

} // namespace rw
