#pragma once
// What a screen reader is told of the Scheduling section: the day, week and month views
// list each visit they show as an item of their own (its times and text as its name,
// its schedule, day and clashes as its description, selected or not), which can be
// selected and opened; and the lists that carry a name ("Time Increments", "Client")
// are announced by that name, with the entry chosen as their value.
#include <QRect>
#include <QString>

class QComboBox;
class QWidget;

namespace rw::sched {

// The visits a view shows, in the order the keyboard moves through them.
class VisitList
{
public:
    virtual ~VisitList() = default;
    virtual int visitCount() const = 0;
    // "09:00 to 10:00, Mary Jones"
    virtual QString visitName(int index) const = 0;
    virtual QString visitDescription(int index) const = 0;
    // Where the visit is drawn, in the view's own coordinates.
    virtual QRect visitRect(int index) const = 0;
    virtual int selectedVisit() const = 0; // -1 when none
    virtual void selectVisit(int index) = 0;
    // Opens the visit in the appointment editor.
    virtual void openVisit(int index) = 0;
    // Changes whenever the visits shown may have changed.
    virtual quint64 visitsVersion() const = 0;
};

// Makes Qt ask Rotawell for the views' and the named lists' accessible interfaces. Safe
// to call more than once.
void installViewAccessibility();

// The list is announced by its accessible name rather than by the entry it shows, from
// the call on, whether or not it was filled or named before.
void announceByName(QComboBox* box);

// Tells assistive tools that the view's selected visit changed.
void visitSelectionChanged(QWidget* view, int index);

// The name a visit is announced by: its times, then its text.
QString visitText(const QString& from, const QString& to, const QString& text);

} // namespace rw::sched
