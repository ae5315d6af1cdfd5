#pragma once
// Printing the day view: the steps both ways in share (the Scheduling section's "Print"
// and the Reports page's graphical schedule), the day printer they print through, and
// its progress shown in the print progress dialog.
#include "scheduling/core/DayGrid.h"

#include <QObject>

namespace rw {
class PrintProgressDialog;
}
namespace rw::sched {
class ScheduleManager;
} // namespace rw::sched

namespace rw::reports {

class DayPrinter;

class SchedulePrinting : public QObject, public sched::DayGridPrinter
{
    Q_OBJECT
public:
    SchedulePrinting(sched::ScheduleManager* manager, PrintProgressDialog* progress, QObject* parent = nullptr);

    // The print steps: the day view's grid on the program's printer, with the progress
    // dialog shown meanwhile. A failure of the printer is thrown once the dialog is
    // closed.
    void print(const sched::DayGrid& grid) override;

    // Handlers of the day printer's progress.
    void showAppointmentProgress(int current, int total); // JvTFDaysPrinter1ApptProgress
    void showAssembleProgress(int current, int total); // JvTFDaysPrinter1AssembleProgress
    void showPrintProgress(int current, int total); // JvTFDaysPrinter1PrintProgress

private:
    DayPrinter* m_dayPrinter;
    PrintProgressDialog* m_progress;
    bool m_busy = false;
};

} // namespace rw::reports
