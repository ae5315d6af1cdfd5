#include "app/Startup.h"

#include "app/AboutBox.h"
#include "app/Log.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/ScheduleNames.h"
#include "app/ServerAtStart.h"
#include "app/ServerChoiceDialog.h"
#include "app/WorkingFolder.h"
#include "database/PrivateFiles.h"
#include "database/DataModule.h"
#include "database/Query.h"
#include "database/Shared.h"
#include "datafile/DataFileMenu.h"
#include "platform/LogFile.h"
#include "platform/MessageService.h"
#include "platform/SingleInstance.h"
#include "records/EditingFlag.h"
#include "records/NameSearchDialog.h"
#include "reports/ReportForms.h"
#include "reports/SchedulePrinting.h"
#include "scheduling/ScheduleDialogs.h"
#include "scheduling/core/AppointmentStore.h"
#include "scheduling/core/StoreQueries.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QDir>

namespace rw {

Startup::Startup(SplashWindow::TableCheck check)
    : m_installSections(&installStandardSections), m_check(std::move(check))
{
}

Startup::~Startup()
{
    if (m_writesLog)
        rw::LogFile::uninstall();
    delete m_splash.data();
    // The dialogs and the sections are children of the main window and go with it.
    delete m_mainWindow;
    m_appointmentStore.reset();
    delete m_parts.manager;
    delete m_parts.store;
    delete m_parts.data;
    delete m_parts.editing;
    delete m_parts.notices;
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
    // The log lies in the working folder, beside the data it speaks of.
    if (m_writesLog) {
        rw::LogFile::install(rw::currentWorkingFolder());
        qCInfo(lcApp) << "started, process" << QCoreApplication::applicationPid();
    }
    // The check's window and questions speak in the program's name.
    QCoreApplication::setApplicationName(QStringLiteral("Rotawell"));
    // Personal data is not left readable by other accounts of the computer.
    if (rw::narrowDataFolderAccess(rw::dataFolderOf(rw::currentWorkingFolder())))
        rw::Messages::information(QObject::tr("Other users of this computer could read Rotawell's data files. "
                                              "Rotawell has taken that access away."));

    // The server remembered for this folder (or named on the command line) is reached
    // and checked before anything reads the data; the user may fall back on the file.
    if (!rw::openChosenData(rw::currentWorkingFolder(), m_dataChoice))
        return false;

    // An empty data file is told of, and a backup offered, before the check makes new
    // tables in it.
    if (!rw::Database::onServer(rw::dataFolderOf(rw::currentWorkingFolder())))
        DataFileMenu::offerBackupForEmptyData(rw::currentWorkingFolder());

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
    m_parts.data = new DataModule;
    m_parts.editing = new EditingFlag;
    m_parts.notices = new ChangeNotices;
    m_parts.store = new rw::sched::StoreQueries;
    m_parts.manager = new rw::sched::ScheduleManager;
    m_parts.manager->setObjectName(QStringLiteral("utfScheduleManager1"));
    m_appointmentStore = std::make_unique<rw::sched::AppointmentStore>(m_parts.store, m_parts.manager);
    setProgress(40);
    makeMainWindow();
    if (!m_mainWindow->runCreateSteps())
        return false;
    m_parts.workingFolder = m_mainWindow->workingFolder();
    makeDataFileMenu();
    makeServerChoiceAction();
    setProgress(50);
    m_parts.appointmentEditor = new AppointmentEditor(m_parts.data, m_parts.manager, m_mainWindow);
    m_parts.visibleResources = new VisibleSchedulesDialog(m_mainWindow);
    setProgress(60);
    m_parts.printProgress = new PrintProgressDialog(m_mainWindow);
    m_parts.schedulePrinting =
        new rw::reports::SchedulePrinting(m_parts.manager, m_parts.printProgress, m_parts.data, m_mainWindow);
    m_parts.share = new ShareDialog(m_mainWindow);
    setProgress(70);
    // Both read the working folder the main window now holds.
    m_parts.appointmentReport = new AppointmentListReport(m_parts.workingFolder, m_parts.data, m_mainWindow);
    m_aboutBox = new AboutBox(m_parts.workingFolder, m_mainWindow);
    m_mainWindow->setAboutBox(m_aboutBox);
    setProgress(80);
    setProgress(90);
    m_parts.search = new NameSearchDialog(m_parts.data, m_mainWindow);
    m_parts.search->setObjectName(QStringLiteral("frmSearch"));
    setProgress(100);

    // Every form the sections use now exists: they go on their pages.
    if (m_installSections)
        m_installSections(m_mainWindow, m_parts);
    return !rw::Program::endRequested();
}

// The main window sets the folder of every table and statement, and reads the employee
// lists through the appointment store's query when there are no employees.
void Startup::makeMainWindow()
{
    MainWindow::Parts window;
    window.data = m_parts.data;
    for (rw::Table* t : m_parts.data->tables())
        window.datasets << t;
    for (rw::Query* q : m_parts.store->all())
        window.datasets << q;
    window.readScheduleNames = [this] {
        return rw::readScheduleNames(m_parts.data->personnelTable(), m_parts.store->schedulesQuery);
    };
    window.notices = m_parts.notices;
    window.readScheduleNamesAgain = [this] {
        return rw::readScheduleNamesAgain(m_parts.data->personnelTable(), m_parts.store->schedulesQuery);
    };
    m_mainWindow = new MainWindow(window);
    m_mainWindow->setSplash(m_splash);
    QObject::connect(m_instance.get(), &rw::SingleInstance::activationRequested, m_mainWindow,
                     &MainWindow::comeToFront);
}

// Backup, restore and the import, in the File menu; the day's backup once the window is up.
void Startup::makeDataFileMenu()
{
    DataFileMenu::Context context;
    context.window = m_mainWindow;
    context.workingFolder = m_parts.workingFolder;
    rw::sched::ScheduleManager* manager = m_parts.manager;
    context.saveHeldChanges = [manager] { manager->postAllAppointments(); };
    context.readHeldAgain = [manager] { manager->reloadAll(); };
    MainWindow* window = m_mainWindow;
    context.leaveSection = [window] { return window->leaveSection(); };
    m_dataFile = new DataFileMenu(context, m_mainWindow->fileMenu(), m_mainWindow->exitAction(), m_mainWindow);
    QObject::connect(m_mainWindow, &MainWindow::homeShown, m_dataFile, &DataFileMenu::setHomeShown);
    QObject::connect(m_mainWindow, &MainWindow::started, m_dataFile, &DataFileMenu::startDailyBackup);
    QObject::connect(m_dataFile, &DataFileMenu::imported, m_mainWindow, &MainWindow::endWithoutQuestion);
}

// Where the folder's data lives, in the File menu after the whole-data operations. A
// change takes effect at the next start: the program ends, as after an import.
void Startup::makeServerChoiceAction()
{
    QMenu* file = m_mainWindow->fileMenu();
    auto* action = new QAction(QObject::tr("Agency Data on a Server…"), file);
    action->setObjectName(QStringLiteral("AgencyDataOnServer1"));
    file->insertAction(m_mainWindow->exitAction(), action);
    file->insertSeparator(m_mainWindow->exitAction());
    MainWindow* window = m_mainWindow;
    rw::sched::ScheduleManager* manager = m_parts.manager;
    const QString workingFolder = m_parts.workingFolder;
    QObject::connect(action, &QAction::triggered, window, [window, manager, workingFolder] {
        if (!window->leaveSection())
            return;
        ServerChoiceDialog dialog({workingFolder, [manager] { manager->postAllAppointments(); }}, window);
        if (dialog.exec() == QDialog::Accepted && dialog.changed())
            window->endWithoutQuestion();
    });
}

void Startup::showMainWindow()
{
    if (m_mainWindow)
        m_mainWindow->show();
}

} // namespace rw
