#include "app/Startup.h"

#include "app/AboutBox.h"
#include "app/ControlPanel.h"
#include "app/Program.h"
#include "database/RTData.h"
#include "dataui/Section.h"
#include "personnel/SearchDialog.h"
#include "reports/ReportForms.h"
#include "scheduling/ScheduleDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>

TStartup::TStartup(Tfrmsplash::TableCheck check)
    : m_installSections(&installStandardSections), m_check(std::move(check))
{
}

TStartup::~TStartup()
{
    delete splash.data();
    // The dialogs are children of the main window and go with it.
    delete mainWindow;
    ApptEdit = nullptr;
    VisibleResources = nullptr;
    PrintProgress = nullptr;
    Share = nullptr;
    frmQRAppointmentReport1 = nullptr;
    frmAboutBox = nullptr;
    FrmControlPanel = nullptr;
    delete RTData;
    RTData = nullptr;
}

void TStartup::setProgress(int value)
{
    progress.append(value);
    if (splash)
        splash->setProgress(value);
}

bool TStartup::run()
{
    rw::Program::reset();

    // 1. The splash; showing it runs the table check.
    splash = new Tfrmsplash(m_check);
    splash->show();
    if (rw::Program::endRequested())
        return false;
    // 2.
    splash->repaint();
    setProgress(10);
    // 3. The application object was made before any window could be.
    setProgress(20);
    // 4.
    QCoreApplication::setApplicationName(QStringLiteral("Rotawell"));
    setProgress(30);
    // 5.
    RTData = new TRTData;
    setProgress(40);
    // 6.
    mainWindow = new TFrmControlPanel(RTData);
    FrmControlPanel = mainWindow;
    mainWindow->setSplash(splash);
    if (!mainWindow->FormCreate())
        return false;
    setProgress(50);
    // 7.
    ApptEdit = new TApptEdit(mainWindow);
    VisibleResources = new TVisibleResources(mainWindow);
    setProgress(60);
    // 8.
    PrintProgress = new TPrintProgress(mainWindow);
    Share = new TShare(mainWindow);
    setProgress(70);
    // 9. Both read the working folder the main window now holds.
    frmQRAppointmentReport1 = new TfrmQRAppointmentReport1(mainWindow->defaultdirectory->text(), mainWindow);
    frmAboutBox = new TfrmAboutBox(mainWindow->defaultdirectory->text(), mainWindow);
    setProgress(80);
    // 10.
    setProgress(90);
    search = new TfrmSearch(RTData, mainWindow);
    search->setObjectName(QStringLiteral("frmSearch"));
    setProgress(100);

    // The sections take the search dialog, so they go on their pages now.
    if (m_installSections) {
        rw::SectionContext context;
        context.data = RTData;
        context.cbEdit = mainWindow->cbEdit;
        TFrmControlPanel* window = mainWindow;
        context.workingFolder = [window] { return window->workingFolder(); };
        context.search = search;
        m_installSections(mainWindow, context);
    }
    return !rw::Program::endRequested();
}

void TStartup::showMainWindow()
{
    if (mainWindow)
        mainWindow->show();
}
