#pragma once
// The start-up sequence: splash and table check, data module, main window, and every
// form that lives for the whole run, made once each in a fixed order.
#include "app/Splash.h"

#include <QObject>
#include <QPointer>
#include <functional>

class TFrmControlPanel;
class TfrmSearch;
namespace rw {
struct SectionContext;
}

class TStartup
{
public:
    using SectionInstaller = std::function<void(TFrmControlPanel*, const rw::SectionContext&)>;

    // check: the start-up table check run by the splash window's show handler.
    explicit TStartup(Tfrmsplash::TableCheck check);
    ~TStartup(); // destroys every form it made
    TStartup(const TStartup&) = delete;
    TStartup& operator=(const TStartup&) = delete;

    // Which sections go on the main window's pages (the standard ones unless changed).
    void setSectionInstaller(SectionInstaller installer) { m_installSections = std::move(installer); }

    // Steps 1 to 10. False when the program was asked to end on the way.
    bool run();
    // The event loop's first act: shows the main window, which runs its show steps.
    void showMainWindow();

    QPointer<Tfrmsplash> splash;
    TFrmControlPanel* mainWindow = nullptr;
    TfrmSearch* search = nullptr;
    // Progress values the splash showed, in order.
    QList<int> progress;

private:
    void setProgress(int value);
    SectionInstaller m_installSections;
    Tfrmsplash::TableCheck m_check;
};

// Puts the Personnel, Customer and Settings sections on their pages.
void installStandardSections(TFrmControlPanel* window, const rw::SectionContext& context);
