#include "platform/PrinterService.h"

#include "platform/Faults.h"
#include "platform/Log.h"
#include "platform/ServiceSlot.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace rw {

namespace {
// A job's paper, margins and title are set on the printer for the job, and the
// printer's own set-up is given back afterwards, so that the next job starts from what
// the user chose.
class JobOnPrinter
{
public:
    JobOnPrinter(QPrinter& printer, const PageSetup& setup)
        : m_printer(printer), m_layout(printer.pageLayout()), m_title(printer.docName())
    {
        m_printer.setPageLayout(setup.appliedTo(m_layout));
        m_printer.setDocName(setup.title);
    }
    ~JobOnPrinter()
    {
        m_printer.setPageLayout(m_layout);
        m_printer.setDocName(m_title);
    }
    JobOnPrinter(const JobOnPrinter&) = delete;
    JobOnPrinter& operator=(const JobOnPrinter&) = delete;

private:
    QPrinter& m_printer;
    QPageLayout m_layout;
    QString m_title;
};
} // namespace

QStringList SystemPrinterService::printerNames()
{
    return QPrinterInfo::availablePrinterNames();
}

bool SystemPrinterService::setupPrinter(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    // A set-up dialog, not a print request: no page ranges or copies to choose.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    dialog.setWindowTitle(QObject::tr("Printer Setup"));
    return dialog.exec() == QDialog::Accepted;
}

void SystemPrinterService::print(QPrinter& printer, const PageSetup& setup, const PaintJob& job)
{
    JobOnPrinter on(printer, setup);
    PrinterOutput out(printer);
    runPaintJob(out, job);
}

void SystemPrinterService::preview(QPrinter& printer, const PageSetup& setup, const PaintJob& job, QWidget* parent)
{
    JobOnPrinter on(printer, setup);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QObject::tr("Print Preview"));
    // The preview asks for the pages when it opens and again when the user prints from
    // it; a failure then is told here, as the preview's own drawing cannot pass it on.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&job](QPrinter* target) {
        PrinterOutput out(*target);
        try {
            runPaintJob(out, job);
        } catch (const std::exception& e) {
            showFailure(lcPlatform(), e);
        }
    });
    dialog.exec();
}

namespace Printers {
namespace {
ServiceSlot<PrinterService, SystemPrinterService> g_slot;
}

PrinterService& service() { return g_slot.get(); }

void setService(PrinterService* s) { g_slot.set(s); }

QStringList installedPrinters()
{
    return service().printerNames();
}

bool setup(QWidget* parent)
{
    return service().setupPrinter(printer(), parent);
}

void print(const PageSetup& setup, const PaintJob& job) { service().print(printer(), setup, job); }

void preview(const PageSetup& setup, const PaintJob& job, QWidget* parent)
{
    service().preview(printer(), setup, job, parent);
}

QPrinter& printer()
{
    // Made on first use, so that no printer is queried before one is needed. It lives
    // to the end of the process: destroying it after the application object is gone
    // would talk to a print system that has already been shut down.
    static QPrinter* p = new QPrinter(QPrinter::HighResolution);
    return *p;
}
} // namespace Printers

} // namespace rw
