#include "app/MainWindow.h"
#include "app/Startup.h"
#include "customers/CustomerSection.h"
#include "invoices/InvoicesSection.h"
#include "personnel/PersonnelSection.h"
#include "reports/ReportsSection.h"
#include "reports/SchedulePrinting.h"
#include "scheduling/SchedulingSection.h"
#include "settings/SettingsSection.h"

namespace rw {

// Each section is handed what it uses of the forms start-up made, and brings its page,
// its home-page button and its start-up hooks with it.
void installStandardSections(MainWindow* window, const ProgramParts& p)
{
    const RecordServices records{p.data, p.editing, p.search, p.workingFolder};
    auto* schedule = new SchedulingSection({p.data, p.manager, p.appointmentEditor, p.visibleResources, p.share,
                                            p.schedulePrinting, p.notices, p.workingFolder});
    window->addSection(schedule);
    window->addSection(new ReportsSection({p.appointmentReport, schedule, p.schedulePrinting}));
    window->addSection(new PersonnelSection(records, {p.store, p.notices}));
    window->addSection(new CustomerSection(records));
    window->addSection(new SettingsSection({p.data, p.workingFolder}));
    window->addSection(new InvoicesSection({p.data, p.workingFolder}));
}

} // namespace rw
