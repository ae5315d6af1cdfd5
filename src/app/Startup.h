#pragma once
// The start-up sequence: splash and table check, data module, main window, and every
// form that lives for the whole run, made once each in a fixed order and handed to the
// sections through the services.
#include "app/Splash.h"
#include "dataui/Section.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class TFrmControlPanel;
class TfrmAboutBox;
namespace rw {
class SingleInstance;
namespace sched {
class TAppointmentStore;
}
} // namespace rw

class TStartup
{
public:
    using SectionInstaller = std::function<void(TFrmControlPanel*, const rw::Services&)>;

    // check: the start-up table check run by the splash window's show handler.
    explicit TStartup(Tfrmsplash::TableCheck check);
    ~TStartup(); // destroys every form it made
    TStartup(const TStartup&) = delete;
    TStartup& operator=(const TStartup&) = delete;

    // Which sections go on the main window's pages (the standard ones unless changed).
    void setSectionInstaller(SectionInstaller installer) { m_installSections = std::move(installer); }

    // The sequence up to the event loop. False when the program was asked to end on
    // the way.
    bool run();
    // The event loop's first act: shows the main window, which runs its start-up steps.
    void showMainWindow();

    const rw::Services& services() const { return m_services; }
    TFrmControlPanel* mainWindow() const { return m_mainWindow; }
    Tfrmsplash* splash() const { return m_splash; }
    TfrmAboutBox* aboutBox() const { return m_aboutBox; }
    // Progress values the splash showed, in order.
    const QList<int>& progress() const { return m_progress; }

private:
    void setProgress(int value);
    // The single-copy lock; false (and the program asked to end) when another copy
    // holds it or it cannot be kept safely.
    bool takeSingleInstanceLock();
    SectionInstaller m_installSections;
    Tfrmsplash::TableCheck m_check;
    rw::Services m_services;
    std::unique_ptr<rw::SingleInstance> m_instance;
    std::unique_ptr<rw::sched::TAppointmentStore> m_appointmentStore;
    QPointer<Tfrmsplash> m_splash;
    TFrmControlPanel* m_mainWindow = nullptr;
    TfrmAboutBox* m_aboutBox = nullptr;
    QList<int> m_progress;
};

// The sections of the program, each on its page: one line each.
void installStandardSections(TFrmControlPanel* window, const rw::Services& services);
