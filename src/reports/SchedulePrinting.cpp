/*
 * Prints a day grid through a DayPrinter it owns. The printer's three progress callbacks feed the
 * progress dialog, and its agency-name callback reads the settings table. print() sets the grid
 * and page layout, shows the dialog and lets it paint, then hands the printer's direct drawing to
 * Printers::print. The dialog is closed and the busy flag cleared however that ends.
 */
#include "reports/SchedulePrinting.h"

#include "database/DataModule.h"
#include "database/Table.h"
#include "platform/PrinterService.h"
#include "reports/DayPrinter.h"
#include "reports/ReportForms.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace rw::reports {

SchedulePrinting::SchedulePrinting(sched::ScheduleManager* manager, PrintProgressDialog* progress, DataModule* data,
                                   QObject* parent)
    : QObject(parent), m_dayPrinter(new DayPrinter(manager, this)), m_data(data), m_progress(progress)
{
    m_dayPrinter->agencyName = [this] { return agencyName(); };
    m_dayPrinter->onApptProgress = [this](int c, int t) { showAppointmentProgress(c, t); };
    m_dayPrinter->onAssembleProgress = [this](int c, int t) { showAssembleProgress(c, t); };
    m_dayPrinter->onPrintProgress = [this](int c, int t) { showPrintProgress(c, t); };
    // The dialog's Cancel button stops this printer.
    if (m_progress)
        m_progress->setDaysPrinter(m_dayPrinter);
}

void SchedulePrinting::print(const sched::DayGrid& grid)
{
    // The progress dialog lets events through while a print runs: a second request
    // then is not started inside the first.
    if (m_busy)
        return;
    // The rollback clears the flag on every exit, a throw included. It is declared before the
    // close guard, so it is undone after the dialog closes.
    QScopedValueRollback busy(m_busy, true);
    m_dayPrinter->setGrid(grid);
    m_dayPrinter->setGridLineColor(Qt::black);
    m_dayPrinter->setRowsPerPage(48);
    m_dayPrinter->setColsPerPage(0);
    if (m_progress) {
        m_progress->show();
        // Lets the dialog paint before printing takes the thread.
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

// A settings record being changed is read as it stands, not written by moving off it.
QString SchedulePrinting::agencyName() const
{
    if (!m_data)
        return {};
    rw::Table* settings = m_data->settingsTable();
    if (!settings->isActive())
        return {};
    if (settings->state() == rw::Dataset::State::Browse)
        settings->first();
    return settings->isEmpty() ? QString() : settings->field(QStringLiteral("CompanyName")).asString().trimmed();
}

void SchedulePrinting::showAppointmentProgress(int current, int total)
{
    if (!m_progress)
        return;
    // The appointment total is an estimate that the count can pass: at 12 of an estimated 10 the
    // dialog shows 12 of 12, never a step past the end.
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
