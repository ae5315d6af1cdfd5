#include "app/ControlPanel.h"
#include "app/Startup.h"
#include "settings/SettingsSection.h"

void installStandardSections(TFrmControlPanel* window, const rw::SectionContext& context)
{
    window->installSection(window->tsSettings, new TSettingsSection(context, window));
}
