#pragma once
// A section of the main window (Personnel, Customers, Scheduling, ...): one widget on
// one page of the main window's page control. The main window puts it on its page,
// enters it from the home page, takes it back when it asks to go home, and lets it take
// part in start-up through the hooks below. A section builds and owns its own widgets
// and state; it reaches the rest of the program only through the services it is given.
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;

namespace rw {

class AppointmentEditor;
class AppointmentListReport;
class DataModule;
class NameSearchDialog;
class PrintProgressDialog;
class ShareDialog;
class VisibleSchedulesDialog;

namespace sched {
class StoreQueries;
class DayView;
class ScheduleManager;
} // namespace sched

// Tells the sections of rows that one of them changed and others show: a section that
// writes such rows emits, the main window and the sections that show them listen.
class ChangeNotices : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // An employee was added, renamed or deleted: the employee lists are read again.
    void employeesChanged();
    // An employee's schedule name changed, and their links with it (already written).
    void scheduleRenamed(const QString& from, const QString& to);
};

// What the program's parts are handed, instead of globals: filled by the start-up
// sequence as it makes each form, once, and the same for every section. Message
// boxes, file dialogs and the printer are the platform's services (platform/).
struct Services
{
    DataModule* data = nullptr;                // the data module's tables
    sched::StoreQueries* store = nullptr;      // the appointment store's statements
    sched::ScheduleManager* manager = nullptr; // the schedules and their appointments
    QCheckBox* editingFlag = nullptr;          // the editing flag: set by EDIT, cleared by INSERT
    std::function<QString()> workingFolder;    // the trimmed working folder
    AppointmentEditor* appointmentEditor = nullptr;
    VisibleSchedulesDialog* visibleResources = nullptr;
    PrintProgressDialog* printProgress = nullptr;
    ShareDialog* share = nullptr;
    AppointmentListReport* appointmentReport = nullptr;
    NameSearchDialog* search = nullptr;        // the one name search dialog
    ChangeNotices* notices = nullptr;          // changes one section tells the others
    // The print steps: a day view as it stands, on the program's printer.
    std::function<void(const sched::DayView& view)> printDays;
};

// One entry of the employee lists made at start-up: a schedule name, with the
// employee's key when it came from the personnel table.
struct ScheduleName
{
    QString name;
    std::optional<int> personalUnique;
};

class Section : public QWidget
{
    Q_OBJECT
public:
    explicit Section(const Services& services, QWidget* parent = nullptr) : QWidget(parent), m_services(&services)
    {
    }
    const Services& services() const { return *m_services; }

    // The section's own steps on being entered from the home page. Returning false
    // refuses entry: the main window then stays on the home page.
    virtual bool enter() { return true; }
    // A section still being built takes part in start-up, but the home page does not
    // offer it.
    virtual bool offersEntry() const { return true; }

    // Start-up, once the main tables are open: the main window calls each hook on every
    // section, in the order the sections were installed, one hook after the other.
    virtual void chooseInitial() {}                                 // first choices of lists and pages
    virtual void receiveScheduleNames(const QList<ScheduleName>&) {} // the employee lists
    virtual void selectFirstNames() {}                              // the first entries chosen
    virtual void setUpViews() {}                                    // views set up for today

    // The employee lists read again while the program runs (an employee added, renamed
    // or deleted): the section's lists offer these names from now on, keeping what was
    // chosen where it is still there.
    virtual void updateScheduleNames(const QList<ScheduleName>&) {}

signals:
    // The section's HOME button was pressed (after the section's own leave steps).
    void homeRequested();

private:
    const Services* m_services;
};

} // namespace rw
