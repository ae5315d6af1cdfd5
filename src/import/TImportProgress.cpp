/*
 * The progress window for a Paradox import: the table's file name, a "done of total" row count, a
 * bar in thousandths, and a Cancel button. The import calls step for each report. step updates the
 * labels and bar, processes pending events so the window repaints and Cancel clicks arrive, and
 * returns false once the user has cancelled. The window is application-modal, and Escape or
 * closing it count as Cancel.
 */
#include "import/TImportProgress.h"

#include "import/core/ParadoxImport.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace rw::paradox {

TImportProgress::TImportProgress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportProgress"));
    setWindowTitle(tr("Import Paradox Data"));
    // Only a title shows in the title bar, with no close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setWindowModality(Qt::ApplicationModal);

    auto* title = new QLabel(tr(" Importing Paradox Tables "), this);
    title->setObjectName(QStringLiteral("LabelTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    // The values in red, as in the table check's window.
    auto value = [this](const char* name, const QString& accessible) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setAccessibleName(accessible);
        l->setMinimumWidth(240);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        l->setPalette(p);
        return l;
    };
    m_LabelTable = value("LabelTable", tr("Table"));
    m_LabelRows = value("LabelRows", tr("Rows"));
    m_ProgressImport = new QProgressBar(this);
    m_ProgressImport->setObjectName(QStringLiteral("ProgressImport"));
    m_ProgressImport->setAccessibleName(tr("Progress"));
    // A range of 1000 gives the bar steps of a tenth of a percent.
    m_ProgressImport->setRange(0, 1000);
    m_ProgressImport->setValue(0);

    m_btnCancel = new QPushButton(tr("Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(m_btnCancel, &QPushButton::clicked, this, &TImportProgress::btnCancelClick);

    auto* form = new QFormLayout;
    auto* tableCaption = new QLabel(tr("Table:"), this);
    tableCaption->setBuddy(m_LabelTable);
    auto* rowsCaption = new QLabel(tr("Rows:"), this);
    rowsCaption->setBuddy(m_LabelRows);
    form->addRow(tableCaption, m_LabelTable);
    form->addRow(rowsCaption, m_LabelRows);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(form);
    layout->addWidget(m_ProgressImport);
    layout->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TImportProgress::step(const ImportProgress& p)
{
    m_LabelTable->setText(p.fileName);
    const QLocale locale;
    m_LabelRows->setText(tr("%1 of %2").arg(locale.toString(p.done), locale.toString(p.total)));
    // For example, 250 rows done of 1000 sets the bar to 250. A total of 0 sets 0 and avoids
    // dividing by zero.
    m_ProgressImport->setValue(p.total > 0 ? int(p.done * 1000 / p.total) : 0);
    // Lets repaints and the Cancel click through while the import keeps this thread busy.
    QApplication::processEvents();
    return !m_cancelled;
}

void TImportProgress::btnCancelClick()
{
    // The import stops only when its next step call returns false; disabling the button stops
    // further clicks meanwhile.
    m_cancelled = true;
    m_btnCancel->setEnabled(false);
}

// Escape and closing only cancel; the dialog is not hidden, unlike QDialog's default.
void TImportProgress::reject() { btnCancelClick(); }

} // namespace rw::paradox
