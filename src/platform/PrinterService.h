#pragma once
// The printers installed on the machine, the system's printer set-up dialog, print jobs
// and the print preview, behind one service so that tests can choose which printers
// exist and read back what was printed. All of Rotawell's printing goes to the one
// printer object of the run (Printers::printer()): a job draws on the paged output the
// service hands it, which is that printer, or a PDF file or pictures in tests.
#include "platform/PagedOutput.h"

#include <QStringList>

class QPrinter;
class QWidget;

namespace rw {

class PrinterService
{
public:
    virtual ~PrinterService() = default;
    // The names of the installed printers, in the system's order.
    virtual QStringList printerNames() = 0;
    // Lets the user choose and set up the printer; true when confirmed.
    virtual bool setupPrinter(QPrinter& printer, QWidget* parent) = 0;
    // Runs one job on the printer: the job draws its pages on the output it is handed.
    // The job's paper, margins and title hold for the job only.
    virtual void print(QPrinter& printer, const PageSetup& setup, const PaintJob& job) = 0;
    // Shows the job's pages in a modal preview window, from which the user may print
    // them to the printer; returns when the window is closed.
    virtual void preview(QPrinter& printer, const PageSetup& setup, const PaintJob& job, QWidget* parent) = 0;
};

// The real service: Qt PrintSupport over CUPS.
class SystemPrinterService : public PrinterService
{
public:
    QStringList printerNames() override;
    bool setupPrinter(QPrinter& printer, QWidget* parent) override;
    void print(QPrinter& printer, const PageSetup& setup, const PaintJob& job) override;
    void preview(QPrinter& printer, const PageSetup& setup, const PaintJob& job, QWidget* parent) override;
};

namespace Printers {
PrinterService& service();
void setService(PrinterService* service); // nullptr restores the real one
QStringList installedPrinters();
bool setup(QWidget* parent);
// A job on the program's printer, and the modal preview from which the user prints.
void print(const PageSetup& setup, const PaintJob& job);
void preview(const PageSetup& setup, const PaintJob& job, QWidget* parent);
// The program's one printer object: chosen in the set-up dialog, used by all printing.
QPrinter& printer();
} // namespace Printers

} // namespace rw
