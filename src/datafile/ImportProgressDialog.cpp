/*
 * Shows import progress: the importer calls step with each progress report, which updates the
 * table name, the row count and the bar, lets pending events run so a Cancel click is handled, and
 * answers whether to go on. Cancelling only sets a flag; stopping is left to the importer.
 */
#include "datafile/ImportProgressDialog.h"

#include "datafile/core/ParadoxImport.h"
#include "ui_ImportProgressDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

namespace rw::paradox {

ImportProgressDialog::ImportProgressDialog(QWidget* parent) : QDialog(parent)
{
    // A title bar only, with no close or system buttons.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    // The generated form is local; its widgets belong to the dialog, so the kept pointers stay
    // valid.
    Ui::ImportProgressDialog ui;
    ui.setupUi(this);
    m_tableLabel = ui.LabelTable;
    m_rowsLabel = ui.LabelRows;
    m_progressBar = ui.ProgressImport;
    m_cancelButton = ui.btnCancel;
    connect(m_cancelButton, &QPushButton::clicked, this, &ImportProgressDialog::onCancelClicked);
}

bool ImportProgressDialog::step(const ImportProgress& p)
{
    m_tableLabel->setText(p.fileName);
    const QLocale locale;
    m_rowsLabel->setText(tr("%1 of %2").arg(locale.toString(p.done), locale.toString(p.total)));
    // Thousandths of the total, e.g. 37 of 120 rows gives 308; a total of nought shows 0 rather
    // than dividing by it.
    m_progressBar->setValue(p.total > 0 ? int(p.done * 1000 / p.total) : 0);
    QApplication::processEvents();
    return !m_cancelled;
}

void ImportProgressDialog::onCancelClicked()
{
    m_cancelled = true;
    m_cancelButton->setEnabled(false);
}

// Does not close the window.
void ImportProgressDialog::reject() { onCancelClicked(); }

} // namespace rw::paradox
