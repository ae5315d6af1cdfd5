#pragma once
// The start-up sequence: splash and table check, data module, main window, and every
// form that lives for the whole run, made once each in a fixed order; each section is
// then handed the ones it uses.
#include "app/SplashWindow.h"
#include "database/Database.h"
#include "dataui/Section.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace rw {
class AboutBox;
class AppointmentEditor;
class AppointmentListReport;
class DataFileMenu;
class DataModule;
class EditingFlag;
class MainWindow;
class NameSearchDialog;
class PrintProgressDialog;
class ShareDialog;
class SingleInstance;
class VisibleSchedulesDialog;
namespace reports {
class SchedulePrinting;
}
namespace sched {
class AppointmentStore;
class ScheduleManager;
class StoreQueries;
} // namespace sched

// Everything start-up makes once and keeps for the run, in the order it makes them.
struct ProgramParts
{
    DataModule* data = nullptr;                // the data module's tables
    EditingFlag* editing = nullptr;            // shared by the record sections
    ChangeNotices* notices = nullptr;          // changes one section tells the others
    sched::StoreQueries* store = nullptr;      // the appointment store's statements
    sched::ScheduleManager* manager = nullptr; // the schedules and their appointments
    QString workingFolder;                     // once the main window is built
    AppointmentEditor* appointmentEditor = nullptr;
    VisibleSchedulesDialog* visibleResources = nullptr;
    PrintProgressDialog* printProgress = nullptr;
    reports::SchedulePrinting* schedulePrinting = nullptr; // the day printer's steps
    ShareDialog* share = nullptr;
    AppointmentListReport* appointmentReport = nullptr;
    NameSearchDialog* search = nullptr;
};

class Startup
{
public:
    using SectionInstaller = std::function<void(MainWindow*, const ProgramParts&)>;

    // check: the start-up table check run by the splash window's show handler.
    explicit Startup(SplashWindow::TableCheck check);
    ~Startup(); // destroys every form it made
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Which sections go on the main window's pages (the standard ones unless changed).
    void setSectionInstaller(SectionInstaller installer) { m_installSections = std::move(installer); }

    // The program's own run keeps a log in its working folder (see platform/LogFile.h).
    void setWritesLog(bool on) { m_writesLog = on; }
    // The data the command line chose for the working folder (a server, or with an empty
    // service the data file), remembered for it; without one, the data remembered.
    void setDataChoice(const std::optional<ServerChoice>& choice) { m_dataChoice = choice; }

    // The sequence up to the event loop. False when the program was asked to end on
    // the way.
    bool run();
    // The event loop's first act: shows the main window, which runs its start-up steps.
    void showMainWindow();

    const ProgramParts& parts() const { return m_parts; }
    MainWindow* mainWindow() const { return m_mainWindow; }
    SplashWindow* splash() const { return m_splash; }
    AboutBox* aboutBox() const { return m_aboutBox; }
    // Progress values the splash showed, in order.
    const QList<int>& progress() const { return m_progress; }

private:
    void setProgress(int value);
    // The single-copy lock; false (and the program asked to end) when another copy
    // holds it or it cannot be kept safely.
    bool takeSingleInstanceLock();
    void makeMainWindow();
    void makeDataFileMenu();
    void makeServerChoiceAction();
    SectionInstaller m_installSections;
    bool m_writesLog = false;
    std::optional<ServerChoice> m_dataChoice;
    SplashWindow::TableCheck m_check;
    ProgramParts m_parts;
    DataFileMenu* m_dataFile = nullptr;
    std::unique_ptr<rw::SingleInstance> m_instance;
    std::unique_ptr<rw::sched::AppointmentStore> m_appointmentStore;
    QPointer<SplashWindow> m_splash;
    MainWindow* m_mainWindow = nullptr;
    AboutBox* m_aboutBox = nullptr;
    QList<int> m_progress;
};

// The sections of the program, each on its page: one line each.
void installStandardSections(MainWindow* window, const ProgramParts& parts);

} // namespace rw
