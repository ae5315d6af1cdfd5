#include "app/ControlPanel.h"
#include "app/Startup.h"
#include "customers/CustomerSection.h"
#include "personnel/PersonnelSection.h"
#include "settings/SettingsSection.h"

void installStandardSections(TFrmControlPanel* window, const rw::SectionContext& context)
{
    window->installSection(window->tsPersonnel, new TPersonnelSection(context, window));
    window->installSection(window->tsCustomers, new TCustomerSection(context, window));
    window->installSection(window->tsSettings, new TSettingsSection(context, window));
}
