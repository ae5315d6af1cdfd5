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
    Label1 = new QLabel(tr("Generating Report.  This may take a while.  Please be patient."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(tr("Progress"));
    CancelButton = new QPushButton(tr("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(ProgressBar1);
    layout->addWidget(CancelButton, 0, Qt::AlignHCenter);
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
}

TfrmQRAppointmentReport1::TfrmQRAppointmentReport1(const QString& workingFolder, QWidget* parent)
    : QWidget(parent, Qt::Window) // a window of its own that is never shown
{
    setObjectName(QStringLiteral("frmQRAppointmentReport1"));
    QueryReport2 = rw::reports::newAppointmentListQuery(this);
    FormCreate(workingFolder);
}

void TfrmQRAppointmentReport1::FormCreate(const QString& workingFolder)
{
    QueryReport2->setDatabaseName(rw::dataFolderOf(workingFolder.trimmed()));
}
