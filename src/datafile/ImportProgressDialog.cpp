#include "datafile/ImportProgressDialog.h"

#include "datafile/core/ParadoxImport.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace rw::paradox {

ImportProgressDialog::ImportProgressDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportProgress"));
    setWindowTitle(tr("Import Paradox Data"));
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
    m_tableLabel = value("LabelTable", tr("Table"));
    m_rowsLabel = value("LabelRows", tr("Rows"));
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressImport"));
    m_progressBar->setAccessibleName(tr("Progress"));
    m_progressBar->setRange(0, 1000);
    m_progressBar->setValue(0);

    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("btnCancel"));
    connect(m_cancelButton, &QPushButton::clicked, this, &ImportProgressDialog::onCancelClicked);

    auto* form = new QFormLayout;
    auto* tableCaption = new QLabel(tr("Table:"), this);
    tableCaption->setBuddy(m_tableLabel);
    auto* rowsCaption = new QLabel(tr("Rows:"), this);
    rowsCaption->setBuddy(m_rowsLabel);
    form->addRow(tableCaption, m_tableLabel);
    form->addRow(rowsCaption, m_rowsLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(form);
    layout->addWidget(m_progressBar);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool ImportProgressDialog::step(const ImportProgress& p)
{
    m_tableLabel->setText(p.fileName);
    const QLocale locale;
    m_rowsLabel->setText(tr("%1 of %2").arg(locale.toString(p.done), locale.toString(p.total)));
    m_progressBar->setValue(p.total > 0 ? int(p.done * 1000 / p.total) : 0);
    QApplication::processEvents();
    return !m_cancelled;
}

void ImportProgressDialog::onCancelClicked()
{
    m_cancelled = true;
    m_cancelButton->setEnabled(false);
}

void ImportProgressDialog::reject() { onCancelClicked(); }

} // namespace rw::paradox
