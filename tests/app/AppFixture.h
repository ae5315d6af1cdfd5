#pragma once
// The whole program started in this process on a temporary agency, with the printers,
// label objects, desktop and message boxes scripted.
#include "TestSupport.h"
#include "app/MainWindow.h"
#include "app/ProgConf.h"
#include "app/Startup.h"
#include "support/ScriptedDesktop.h"
#include "support/ScriptedLabelAutomation.h"
#include "support/ScriptedPrinters.h"
#include "scheduling/SchedulingSection.h"

#include <QFile>
#include <memory>
#include <optional>

namespace rwtest {

using rw::MainWindow;
using rw::SchedulingSection;
using rw::Startup;

// One fresh agency per test: folder, database, scripted services, and the program's
// start-up run in this process.
struct RunningAgency
{
    rwtest::TempAgency folder;
    rwtest::ScriptedServices services;
    rwtest::ScriptedPrinterService printers{{QStringLiteral("Office Laser")}};
    rwtest::ScriptedLabelAutomationService labels;
    rwtest::ScriptedDesktopService desktop;
    QString previousDir = QDir::currentPath();
    QStringList checkedFolders;
    bool failCheck = false;
    std::unique_ptr<Startup> startup;

    RunningAgency()
    {
        folder.createDatabase();
        QDir::setCurrent(folder.working());
        rw::Printers::setService(&printers);
        rw::LabelAutomation::setService(&labels);
        rw::Desktop::setService(&desktop);
    }
    ~RunningAgency()
    {
        startup.reset();
        rw::Printers::setService(nullptr);
        rw::LabelAutomation::setService(nullptr);
        rw::Desktop::setService(nullptr);
        QDir::setCurrent(previousDir);
    }
    void exec(const QString& sql) { rw::Database::exec(folder.data(), sql); }
    void writeProgConf()
    {
        QFile f(QDir(folder.working()).filePath(QStringLiteral("progconf.db")));
        f.open(QIODevice::WriteOnly);
        f.write(rw::progconf::encode(654321, QStringLiteral("RWL"), QStringLiteral("9.8.7"), QStringLiteral("test")));
    }
    // The start-up sequence up to the event loop; true when it may go on.
    bool standardSections = true;
    bool writesLog = false; // the log in the working folder, as the program keeps it
    Startup::SectionInstaller installer; // in place of the standard sections when set
    std::optional<rw::ServerChoice> dataChoice; // as the command line gives it
    bool runStartup()
    {
        startup = std::make_unique<Startup>([this](const QString& dataFolder) {
            checkedFolders << dataFolder;
            if (failCheck)
                throw std::runtime_error("Could not find TBLSCN.DLL");
        });
        startup->setWritesLog(writesLog);
        startup->setDataChoice(dataChoice);
        if (installer)
            startup->setSectionInstaller(installer);
        else if (!standardSections)
            startup->setSectionInstaller({});
        return startup->run();
    }
    // The whole start, the main window's own start-up steps included.
    MainWindow* start()
    {
        writeProgConf();
        if (!runStartup())
            return nullptr;
        startup->showMainWindow();
        return startup->mainWindow();
    }
    QStringList shown() const { return services.messages.texts(); }
};

// A control of a window, found by its object name as the user's tools find it.
template <class T>
T* ui(const QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    Q_ASSERT(found);
    return found;
}

inline SchedulingSection* schedule(const QObject* window) { return ui<SchedulingSection>(window, "ScheduleView"); }

} // namespace rwtest
