#include "app/Startup.h"

#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/WorkingFolder.h"
#include "database/PrivateFiles.h"
#include "database/DataModule.h"
#include "database/Shared.h"
#include "platform/MessageService.h"
#include "platform/SingleInstance.h"
#include "records/NameSearchDialog.h"
#include "reports/ReportForms.h"
#include "reports/SchedulePrinting.h"
#include "scheduling/ScheduleDialogs.h"
#include "scheduling/core/AppointmentStore.h"
#include "scheduling/core/StoreQueries.h"

#include <QCoreApplication>
#include <QDir>

namespace rw {

Startup::Startup(SplashWindow::TableCheck check)
    : m_installSections(&installStandardSections), m_check(std::move(check))
{
}

Startup::~Startup()
{
    delete m_splash.data();
    // The dialogs and the sections are children of the main window and go with it.
    delete m_mainWindow;
    m_appointmentStore.reset();
    delete m_services.manager;
    delete m_services.store;
    delete m_services.data;
    delete m_services.notices;
}

void Startup::setProgress(int value)
{
    m_progress.append(value);
    if (m_splash)
        m_splash->setProgress(value);
}

bool Startup::takeSingleInstanceLock()
{
    if (m_instance->acquire())
        return true;
    const auto end = [this](int code) {
        m_instance.reset();
        rw::Program::requestEnd(code);
        return false;
    };
    const QString problem = m_instance->folderProblem();
    if (!problem.isEmpty()) {
        rw::Messages::error(QObject::tr("Rotawell cannot start: it found no folder that only you can write to, "
                                        "in which to note that it is running."),
                            problem);
        return end(1);
    }
    if (m_instance->requestActivation())
        return end(0);
    // The running copy may have ended meanwhile: then this one starts.
    if (m_instance->acquire())
        return true;
    const auto holder = m_instance->holder();
    const QString lockFile = QDir::toNativeSeparators(m_instance->lockFilePath());
    rw::Messages::error(QObject::tr("Rotawell seems to be running already, but the running copy does not answer, "
                                    "so it cannot be brought to the front."),
                        holder ? QObject::tr("Its lock %1 names process %2 (%3) on the computer %4. If Rotawell is "
                                             "not running there, remove that file and start Rotawell again.")
                                     .arg(lockFile, QString::number(holder->processId), holder->program, holder->host)
                               : QObject::tr("Its lock %1 cannot be read.").arg(lockFile));
    return end(1);
}

bool Startup::run()
{
    rw::Program::reset();

    // Only one copy works on the data: a second one ends before it checks or repairs
    // anything, after bringing the first to the front, without a word (or, when the
    // first cannot be reached, after saying so).
    m_instance = std::make_unique<rw::SingleInstance>(rw::SingleInstance::programLockName());
    if (!takeSingleInstanceLock())
        return false;
    if (!rw::enterWorkingFolder()) {
        rw::Program::requestEnd(1);
        return false;
    }
    // The check's window and questions speak in the program's name.
    QCoreApplication::setApplicationName(QStringLiteral("Rotawell"));
    // Personal data is not left readable by other accounts of the computer.
    if (rw::narrowDataFolderAccess(rw::dataFolderOf(rw::currentWorkingFolder())))
        rw::Messages::information(QObject::tr("Other users of this computer could read Rotawell's data files. "
                                              "Rotawell has taken that access away."));

    // The splash; showing it runs the table check.
    m_splash = new SplashWindow(m_check);
    m_splash->show();
    if (rw::Program::endRequested())
        return false;
    m_splash->repaint();
    setProgress(10);
    // The application object was made before any window could be.
    setProgress(20);
    setProgress(30);
    // The data module, and the schedule manager with the appointment store beside it,
    // every table and statement closed.
    m_services.data = new DataModule;
    m_services.notices = new rw::ChangeNotices;
    m_services.store = new rw::sched::StoreQueries;
    m_services.manager = new rw::sched::ScheduleManager;
    m_services.manager->setObjectName(QStringLiteral("utfScheduleManager1"));
    m_appointmentStore = std::make_unique<rw::sched::AppointmentStore>(m_services.store, m_services.manager);
    setProgress(40);
    m_mainWindow = new MainWindow(m_services);
    m_mainWindow->setSplash(m_splash);
    QObject::connect(m_instance.get(), &rw::SingleInstance::activationRequested, m_mainWindow,
                     &MainWindow::comeToFront);
    if (!m_mainWindow->runCreateSteps())
        return false;
    setProgress(50);
    m_services.appointmentEditor = new AppointmentEditor(m_services.data, m_services.manager, m_mainWindow);
    m_services.visibleResources = new VisibleSchedulesDialog(m_mainWindow);
    setProgress(60);
    m_services.printProgress = new PrintProgressDialog(m_mainWindow);
    auto* printing = new rw::reports::SchedulePrinting(m_services.manager, m_services.printProgress, m_services.data,
                                                        m_mainWindow);
    m_services.printDays = [printing](const rw::sched::DayView& view) { printing->printDays(view); };
    m_services.share = new ShareDialog(m_mainWindow);
    setProgress(70);
    // Both read the working folder the main window now holds.
    m_services.appointmentReport =
        new AppointmentListReport(m_mainWindow->workingFolder(), m_services.data, m_mainWindow);
    m_aboutBox = new AboutBox(m_mainWindow->workingFolder(), m_mainWindow);
    m_mainWindow->setAboutBox(m_aboutBox);
    setProgress(80);
    setProgress(90);
    m_services.search = new NameSearchDialog(m_services.data, m_mainWindow);
    m_services.search->setObjectName(QStringLiteral("frmSearch"));
    setProgress(100);

    // Every form the sections use now exists: they go on their pages.
    if (m_installSections)
        m_installSections(m_mainWindow, m_services);
    return !rw::Program::endRequested();
}

void Startup::showMainWindow()
{
    if (m_mainWindow)
        m_mainWindow->show();
}

} // namespace rw
