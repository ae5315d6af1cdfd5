#include "platform/PrintPreview.h"

#include "platform/Faults.h"
#include "platform/FileDialogService.h"
#include "platform/Log.h"
#include "platform/PrinterService.h"
#include "ui_PrintPreview.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

namespace rw {

PrintPreviewDialog::PrintPreviewDialog(const QPrinter& programPrinter, const PageSetup& setup, PaintJob job,
                                       QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::PrintPreview>()), m_printer(Printers::copyOf(programPrinter)),
      m_setup(setup), m_job(std::move(job))
{
    m_ui->setupUi(this);
    // The job's paper and margins, and its name in the print queue.
    m_printer->setPageLayout(m_setup.appliedTo(m_printer->pageLayout()));
    m_printer->setDocName(m_setup.title);
    m_preview = new QPrintPreviewWidget(m_printer.get(), m_ui->previewArea);
    m_preview->setObjectName(QStringLiteral("PreviewPages"));
    m_preview->setAccessibleName(tr("Pages"));
    m_ui->previewArea->layout()->addWidget(m_preview);
    for (QPushButton* b : {m_ui->btnPreviewPrint, m_ui->btnSaveAsPdf, m_ui->btnZoomOut, m_ui->btnZoomIn,
                           m_ui->btnPreviewClose})
        b->setAccessibleName(b->text());
    // The preview asks for the pages when it opens and again when it is zoomed; a
    // failure then is told here, as the preview's own drawing cannot pass it on.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* target) {
        PrinterOutput out(*target);
        try {
            runPaintJob(out, m_job);
        } catch (const std::exception& e) {
            showFailure(lcPlatform(), e);
        }
    });
    connect(m_ui->btnPreviewPrint, &QPushButton::clicked, this, &PrintPreviewDialog::onPrintClicked);
    connect(m_ui->btnSaveAsPdf, &QPushButton::clicked, this, &PrintPreviewDialog::onSaveAsPdfClicked);
    connect(m_ui->btnZoomIn, &QPushButton::clicked, m_preview, [this] { m_preview->zoomIn(); });
    connect(m_ui->btnZoomOut, &QPushButton::clicked, m_preview, [this] { m_preview->zoomOut(); });
    connect(m_ui->btnPreviewClose, &QPushButton::clicked, this, &QDialog::reject);
}

PrintPreviewDialog::~PrintPreviewDialog() = default;

bool PrintPreviewDialog::runOn(PagedOutput& output)
{
    try {
        runPaintJob(output, m_job);
        return true;
    } catch (const PrintError& e) {
        showFailure(lcPlatform(), e);
        return false;
    }
}

// The system's print dialog on the preview's own printer; what the user chooses there
// is for these pages alone.
void PrintPreviewDialog::onPrintClicked()
{
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setObjectName(QStringLiteral("PreviewPrintDialog"));
    // Printing to a file proposes a name that can be used, in the folder last used.
    if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
        file->setText(Printers::proposedPdfPath(m_setup));
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrinterOutput out(*m_printer);
    if (!out.fileName().isEmpty())
        Printers::setLastFolder(QFileInfo(out.fileName()).absolutePath());
    if (runOn(out))
        accept();
}

void PrintPreviewDialog::onSaveAsPdfClicked()
{
    const QString path = FileDialogs::getSaveFileName(
        this, {tr("Save as PDF"), Printers::proposedPdfPath(m_setup), tr("PDF files (*.pdf)"), QStringLiteral("pdf")});
    if (path.isEmpty())
        return;
    Printers::setLastFolder(QFileInfo(path).absolutePath());
    PdfOutput out(path, m_printer->pageLayout(), m_setup.title);
    runOn(out);
}

} // namespace rw
