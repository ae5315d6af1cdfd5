#include "app/ControlPanel.h"
#include "app/Startup.h"
#include "customers/CustomerSection.h"
#include "invoices/InvoicesSection.h"
#include "personnel/PersonnelSection.h"
#include "reports/ReportsSection.h"
#include "scheduling/ScheduleView.h"
#include "settings/SettingsSection.h"

void installStandardSections(TFrmControlPanel* window, const rw::Services& services)
{
    auto* schedule = new TScheduleView(services);
    window->installSection(QStringLiteral("tsSchedule"), schedule);
    window->installSection(QStringLiteral("tsReports"), new TReportsSection(services, schedule));
    window->installSection(QStringLiteral("tsPersonnel"), new TPersonnelSection(services));
    window->installSection(QStringLiteral("tsCustomers"), new TCustomerSection(services));
    window->installSection(QStringLiteral("tsSettings"), new TSettingsSection(services));
    window->installSection(QStringLiteral("tsInvoices"), new TInvoicesSection(services));
}
