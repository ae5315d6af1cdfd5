#pragma once
// The printers installed on the machine, the system's printer set-up dialog, print jobs
// and the print preview, behind one service so that tests can choose which printers
// exist and read back what was printed. Every print starts from the one printer object
// of the run (Printers::printer()), which only File, Printer Setup changes: a job draws
// on the paged output the service hands it, which is that printer, or a PDF file or
// pictures in tests. A preview prints on a copy of it, so that a choice made in the
// preview's print dialog serves that job alone.
#include "platform/PagedOutput.h"

#include <QStringList>
#include <memory>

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
    // them (on a copy of the printer) or save them as a PDF file; returns when the
    // window is closed.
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
// A printer of its own with the same choices (printer or file, paper, colour, sides,
// copies), for a job whose print dialog must not change the program's printer.
std::unique_ptr<QPrinter> copyOf(const QPrinter& printer);
// The folder a PDF was last written to in this run (at first the working folder), and
// the file proposed for a job's PDF there: its title, made fit for a file name.
QString lastFolder();
void setLastFolder(const QString& folder);
QString proposedPdfPath(const PageSetup& setup);
} // namespace Printers

} // namespace rw
