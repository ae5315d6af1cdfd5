#include "reports/ReportForms.h"

#include "database/Query.h"
#include "database/Shared.h"
#include "reports/ReportQueries.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>


TPrintProgress::TPrintProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PrintProgress"));
    setWindowTitle(tr("Print Progress"));
    m_Label1 = new QLabel(tr("Generating Report.  This may take a while.  Please be patient."), this);
    m_Label1->setObjectName(QStringLiteral("Label1"));
    m_Label1->setWordWrap(true);
    m_Label2 = new QLabel(this);
    m_Label2->setObjectName(QStringLiteral("Label2"));
    m_Label2->setAlignment(Qt::AlignCenter);
    m_ProgressBar1 = new QProgressBar(this);
    m_ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    m_ProgressBar1->setAccessibleName(tr("Progress"));
    m_CancelButton = new QPushButton(tr("Cancel"), this);
    m_CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Label1);
    layout->addWidget(m_Label2);
    layout->addWidget(m_ProgressBar1);
    layout->addWidget(m_CancelButton, 0, Qt::AlignHCenter);
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
}

TfrmQRAppointmentReport1::TfrmQRAppointmentReport1(const QString& workingFolder, QWidget* parent)
    : QWidget(parent, Qt::Window) // a window of its own that is never shown
{
    setObjectName(QStringLiteral("frmQRAppointmentReport1"));
    m_QueryReport2 = rw::reports::newAppointmentListQuery(this);
    FormCreate(workingFolder);
}

void TfrmQRAppointmentReport1::FormCreate(const QString& workingFolder)
{
    m_QueryReport2->setDatabaseName(rw::dataFolderOf(workingFolder.trimmed()));
}
