#include "reports/SchedulePrinting.h"

#include "platform/PrinterService.h"
#include "reports/DayPrinter.h"
#include "reports/ReportForms.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace rw::reports {

SchedulePrinting::SchedulePrinting(sched::ScheduleManager* manager, PrintProgressDialog* progress, QObject* parent)
    : QObject(parent), m_dayPrinter(new DayPrinter(manager, this)), m_progress(progress)
{
    m_dayPrinter->onApptProgress = [this](int c, int t) { showAppointmentProgress(c, t); };
    m_dayPrinter->onAssembleProgress = [this](int c, int t) { showAssembleProgress(c, t); };
    m_dayPrinter->onPrintProgress = [this](int c, int t) { showPrintProgress(c, t); };
    if (m_progress)
        m_progress->setDaysPrinter(m_dayPrinter);
}

void SchedulePrinting::print(const sched::DayGrid& grid)
{
    // The progress dialog lets events through while a print runs: a second request
    // then is not started inside the first.
    if (m_busy)
        return;
    QScopedValueRollback busy(m_busy, true);
    m_dayPrinter->setGrid(grid);
    m_dayPrinter->setGridLineColor(Qt::black);
    m_dayPrinter->setRowsPerPage(48);
    m_dayPrinter->setColsPerPage(0);
    if (m_progress) {
        m_progress->show();
        QCoreApplication::processEvents();
    }
    // Closed however printing ends, a failure included.
    const auto close = qScopeGuard([this] {
        if (m_progress)
            m_progress->close();
    });
    Printers::print(m_dayPrinter->pageSetup(),
                    [this](PagedOutput& output) { m_dayPrinter->printDirect(output); });
}

void SchedulePrinting::showAppointmentProgress(int current, int total)
{
    if (!m_progress)
        return;
    total = qMax(total, current);
    m_progress->showProgress(tr("Processing appointment %1 of %2 (estimated)").arg(current).arg(total), current, total);
}

void SchedulePrinting::showAssembleProgress(int current, int total)
{
    if (m_progress)
        m_progress->showProgress(tr("Assembling page %1 of %2").arg(current).arg(total), current, total);
}

void SchedulePrinting::showPrintProgress(int current, int total)
{
    if (m_progress)
        m_progress->showProgress(tr("Printing page %1 of %2").arg(current).arg(total), current, total);
}

} // namespace rw::reports
