#pragma once
// Printing the day view: the steps both ways in share (the Scheduling section's "Print"
// and the Reports page's graphical schedule), the day printer they print through, and
// its progress shown in the print progress dialog.
#include "scheduling/core/DayGrid.h"

#include <QObject>

namespace rw {
class DataModule;
class PrintProgressDialog;
} // namespace rw
namespace rw::sched {
class ScheduleManager;
} // namespace rw::sched

namespace rw::reports {

class DayPrinter;

class SchedulePrinting : public QObject, public sched::DayGridPrinter
{
    Q_OBJECT
public:
    // The agency's name at the head of every page comes from the settings row of data
    // (none without it).
    SchedulePrinting(sched::ScheduleManager* manager, PrintProgressDialog* progress, DataModule* data = nullptr,
                     QObject* parent = nullptr);

    // The print steps: the day view's grid on the program's printer, with the progress
    // dialog shown meanwhile. A failure of the printer is thrown once the dialog is
    // closed.
    void print(const sched::DayGrid& grid) override;

    // Handlers of the day printer's progress.
    void showAppointmentProgress(int current, int total); // JvTFDaysPrinter1ApptProgress
    void showAssembleProgress(int current, int total); // JvTFDaysPrinter1AssembleProgress
    void showPrintProgress(int current, int total); // JvTFDaysPrinter1PrintProgress

private:
    QString agencyName() const;

    DayPrinter* m_dayPrinter;
    DataModule* m_data;
    PrintProgressDialog* m_progress;
    bool m_busy = false;
};

} // namespace rw::reports
