#pragma once
// Printing the day view: the steps both ways in share (the Scheduling section's "Print"
// and the Reports page's graphical schedule), the day printer they print through, and
// its progress shown in the print progress dialog.
#include <QObject>

class TPrintProgress;

namespace rw::sched {
class TJvTFDays;
class TJvTFScheduleManager;
} // namespace rw::sched

namespace rw::reports {

class TJvTFDaysPrinter;

class SchedulePrinting : public QObject
{
    Q_OBJECT
public:
    SchedulePrinting(sched::TJvTFScheduleManager* manager, TPrintProgress* progress, QObject* parent = nullptr);

    TJvTFDaysPrinter* JvTFDaysPrinter1() const { return m_JvTFDaysPrinter1; }

    // The print steps: the day view as it stands, on the program's printer, with the
    // progress dialog shown meanwhile. A failure of the printer is thrown once the
    // dialog is closed.
    void printDays(const sched::TJvTFDays& view);

    // Handlers of the day printer's progress.
    void JvTFDaysPrinter1ApptProgress(int current, int total);
    void JvTFDaysPrinter1AssembleProgress(int current, int total);
    void JvTFDaysPrinter1PrintProgress(int current, int total);

private:
    TJvTFDaysPrinter* m_JvTFDaysPrinter1;
    TPrintProgress* m_progress;
    bool m_busy = false;
};

} // namespace rw::reports
