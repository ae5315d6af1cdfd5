#include "platform/PrinterService.h"

#include "platform/ServiceSlot.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace rw {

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
