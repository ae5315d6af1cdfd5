#include "platform/PrinterService.h"

#include "platform/PrintPreview.h"
#include "platform/ServiceSlot.h"

#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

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
    PrintPreviewDialog dialog(printer, setup, job, parent);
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

std::unique_ptr<QPrinter> copyOf(const QPrinter& from)
{
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (from.outputFormat() == QPrinter::PdfFormat) {
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(from.outputFileName());
    } else {
        p->setPrinterName(from.printerName());
    }
    p->setPageLayout(from.pageLayout());
    p->setColorMode(from.colorMode());
    p->setDuplex(from.duplex());
    p->setCopyCount(from.copyCount());
    p->setCollateCopies(from.collateCopies());
    p->setPageOrder(from.pageOrder());
    p->setDocName(from.docName());
    return p;
}

namespace {
QString g_lastFolder;
}

QString lastFolder() { return g_lastFolder.isEmpty() ? QDir::currentPath() : g_lastFolder; }

void setLastFolder(const QString& folder) { g_lastFolder = folder; }

QString proposedPdfPath(const PageSetup& setup)
{
    QString name = setup.title.trimmed();
    static const QRegularExpression unfit(QStringLiteral(R"([\\/:*?"<>|\x00-\x1f])"));
    name.replace(unfit, QStringLiteral("-"));
    if (name.isEmpty())
        name = QStringLiteral("Rotawell");
    return QDir(lastFolder()).filePath(name + QStringLiteral(".pdf"));
}
} // namespace Printers

} // namespace rw
