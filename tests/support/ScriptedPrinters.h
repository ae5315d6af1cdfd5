#pragma once
// A fixed list of printers, a set-up dialog that is recorded and answered, and print
// jobs drawn as PDF files or pictures that a test reads back.
#include "platform/PrinterService.h"

#include <QImage>
#include <QList>

namespace rwtest {

// One job as the scripted service received it.
struct ScriptedPrintJob
{
    QString title;
    QPageLayout layout;
    bool preview = false; // shown in the preview rather than printed
    int pages = 0;        // pages started
    bool aborted = false;
    QString file;         // the PDF written, when the service writes files
    QList<QImage> images; // the pages, when it does not
};

class ScriptedPrinterService : public rw::PrinterService
{
public:
    explicit ScriptedPrinterService(QStringList names = {}) : names(std::move(names)) {}
    QStringList printerNames() override
    {
        ++listCalls;
        return names;
    }
    bool setupPrinter(QPrinter& printer, QWidget*) override
    {
        ++setupCalls;
        lastSetupPrinter = &printer;
        return setupAnswer;
    }
    // Jobs are drawn as PDF files in outputFolder when it is set (print-N.pdf,
    // preview-N.pdf), else as pictures at imageResolution.
    void print(QPrinter& printer, const rw::PageSetup& setup, const rw::PaintJob& job) override;
    // Draws the preview's pages; with printFromPreview the user then prints them.
    void preview(QPrinter& printer, const rw::PageSetup& setup, const rw::PaintJob& job, QWidget* parent) override;
    QList<ScriptedPrintJob> printed() const;
    QList<ScriptedPrintJob> previewed() const;

    QStringList names;
    bool setupAnswer = true;
    int listCalls = 0;
    int setupCalls = 0;
    QPrinter* lastSetupPrinter = nullptr;
    QString outputFolder;
    int imageResolution = 50;
    bool printFromPreview = false;
    QList<ScriptedPrintJob> jobs;

private:
    ScriptedPrintJob run(QPrinter& printer, const rw::PageSetup& setup, const rw::PaintJob& job, bool preview);
};

} // namespace rwtest
