#include "reports/SchedulePrinting.h"

#include "platform/PrinterService.h"
#include "reports/DaysPrinter.h"
#include "reports/ReportForms.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace rw::reports {

SchedulePrinting::SchedulePrinting(sched::TJvTFScheduleManager* manager, TPrintProgress* progress, QObject* parent)
    : QObject(parent), m_JvTFDaysPrinter1(new TJvTFDaysPrinter(manager, this)), m_progress(progress)
{
    m_JvTFDaysPrinter1->OnApptProgress = [this](int c, int t) { JvTFDaysPrinter1ApptProgress(c, t); };
    m_JvTFDaysPrinter1->OnAssembleProgress = [this](int c, int t) { JvTFDaysPrinter1AssembleProgress(c, t); };
    m_JvTFDaysPrinter1->OnPrintProgress = [this](int c, int t) { JvTFDaysPrinter1PrintProgress(c, t); };
    if (m_progress)
        m_progress->setDaysPrinter(m_JvTFDaysPrinter1);
}

void SchedulePrinting::printDays(const sched::TJvTFDays& view)
{
    // The progress dialog lets events through while a print runs: a second request
    // then is not started inside the first.
    if (m_busy)
        return;
    QScopedValueRollback busy(m_busy, true);
    m_JvTFDaysPrinter1->copyDisplaySettings(view);
    m_JvTFDaysPrinter1->setGridLineColor(Qt::black);
    m_JvTFDaysPrinter1->setRowsPerPage(48);
    m_JvTFDaysPrinter1->setColsPerPage(0);
    m_JvTFDaysPrinter1->copyColumns(view);
    if (m_progress) {
        m_progress->show();
        QCoreApplication::processEvents();
    }
    // Closed however printing ends, a failure included.
    const auto close = qScopeGuard([this] {
        if (m_progress)
            m_progress->close();
    });
    Printers::print(m_JvTFDaysPrinter1->pageSetup(),
                    [this](PagedOutput& output) { m_JvTFDaysPrinter1->PrintDirect(output); });
}

void SchedulePrinting::JvTFDaysPrinter1ApptProgress(int current, int total)
{
    if (!m_progress)
        return;
    total = qMax(total, current);
    m_progress->showProgress(tr("Processing appointment %1 of %2 (estimated)").arg(current).arg(total), current, total);
}

void SchedulePrinting::JvTFDaysPrinter1AssembleProgress(int current, int total)
{
    if (m_progress)
        m_progress->showProgress(tr("Assembling page %1 of %2").arg(current).arg(total), current, total);
}

void SchedulePrinting::JvTFDaysPrinter1PrintProgress(int current, int total)
{
    if (m_progress)
        m_progress->showProgress(tr("Printing page %1 of %2").arg(current).arg(total), current, total);
}

} // namespace rw::reports
