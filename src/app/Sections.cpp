#include "app/MainWindow.h"
#include "app/Startup.h"
#include "customers/CustomerSection.h"
#include "invoices/InvoicesSection.h"
#include "personnel/PersonnelSection.h"
#include "reports/ReportsSection.h"
#include "scheduling/SchedulingSection.h"
#include "settings/SettingsSection.h"

namespace rw {

void installStandardSections(MainWindow* window, const rw::Services& services)
{
    auto* schedule = new SchedulingSection(services);
    window->installSection(QStringLiteral("tsSchedule"), schedule);
    window->installSection(QStringLiteral("tsReports"), new ReportsSection(services, schedule));
    window->installSection(QStringLiteral("tsPersonnel"), new PersonnelSection(services));
    window->installSection(QStringLiteral("tsCustomers"), new CustomerSection(services));
    window->installSection(QStringLiteral("tsSettings"), new SettingsSection(services));
    window->installSection(QStringLiteral("tsInvoices"), new InvoicesSection(services));
}

} // namespace rw
