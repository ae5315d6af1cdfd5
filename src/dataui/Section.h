#pragma once
// A section of the main window (Personnel, Customers, Scheduling, ...): one widget on
// one page of the main window's page control. A section says where it stands (its page
// and its button on the home page); the main window makes that page and that button,
// enters the section from the button, takes it back when it asks to go home, and lets
// it take part in start-up through the hooks below. A section builds and owns its own
// widgets and state, and is handed, when it is made, only the services it uses.
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

namespace rw {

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

// One entry of the employee lists made at start-up: a schedule name, with the
// employee's key when it came from the personnel table.
struct ScheduleName
{
    QString name;
    std::optional<int> personalUnique;
};

// Where a section stands on the main window.
struct SectionPlace
{
    enum class Colour { Green, Purple, Blue, Red };

    QString pageName;    // its page's object name (tsPersonnel)
    QString pageCaption; // its page's tab
    int pageOrder = 0;   // its page's place after the home page, from the left
    QString buttonName;  // its home-page button's object name (btnPersonnel)
    QString buttonCaption;
    QString buttonHint;
    Colour buttonColour = Colour::Green;
    int buttonRow = 0; // the home page's buttons stand in a grid
    int buttonColumn = 0;
};

class Section : public QWidget
{
    Q_OBJECT
public:
    explicit Section(QWidget* parent = nullptr) : QWidget(parent) {}

    virtual SectionPlace place() const = 0;

    // The section's own steps on being entered from the home page. Returning false
    // refuses entry: the main window then stays on the home page.
    virtual bool enter() { return true; }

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

    // Goes back to the home page as the section's HOME button does, for work that
    // replaces the data under every section (a restore).
    virtual void leave() { emit homeRequested(); }

signals:
    // The section's HOME button was pressed (after the section's own leave steps).
    void homeRequested();
};

} // namespace rw
