/*
 * Gives screen readers a view of the scheduling widgets through Qt's accessibility factory. Day
 * and glance views become lists whose items are visits, made on demand and identified only by
 * index, so each answer is asked again of the view's VisitList. The item cache is thrown away
 * whenever visitsVersion changes. Combo boxes marked with a dynamic property are announced by
 * their accessible name, with the current entry as their value. installViewAccessibility must run
 * before Qt first asks for an interface, and announceByName calls it itself.
 */
#include "scheduling/ViewAccessibility.h"

#include "scheduling/DayView.h"
#include "scheduling/GlanceView.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QLineEdit>
#include <QPointer>

namespace rw::sched {

namespace {

// This is the dynamic property that announceByName sets and the factory reads, so a combo box gets
// NamedComboAccessible only when it carries the property set to true.
const char* kAnnounceByName = "rwAnnounceByName";

class VisitListAccessible;

// One visit of a view. It holds no widget of its own: everything it says is asked of
// the view each time, so that it never tells of a visit that has gone.
class VisitAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    VisitAccessible(QWidget* view, VisitList* visits, int index) : m_view(view), m_visits(visits), m_index(index) {}

    // The QPointer turns null once the view is destroyed, and a shrunk list makes an old index go
    // out of range. Either case makes the item invalid instead of reading a visit that is no
    // longer there.
    bool isValid() const override { return m_view && m_index < m_visits->visitCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        QAccessibleInterface* p = parent();
        return p ? p->window() : nullptr;
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: return m_visits->visitName(m_index);
        case QAccessible::Description: return m_visits->visitDescription(m_index);
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_visits->visitRect(m_index);
        // The view gives the rectangle in its own coordinates, while accessibility wants screen
        // coordinates. For example, a visit at (10, 20) sized 100 by 30 in a view whose origin is
        // at (300, 200) on screen is reported at (310, 220) with the same size.
        return QRect(m_view->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.focusable = true;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool selected = m_visits->selectedVisit() == m_index;
        s.selected = selected;
        // An item is reported as focused only when it is the selected visit and the view itself
        // holds keyboard focus.
        s.focused = selected && m_view->hasFocus();
        s.invisible = !m_view->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The action interface is the only extra interface this item offers, so Qt's tools can
        // press and focus visits.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& action) override
    {
        if (!isValid())
            return;
        if (action == pressAction())
            m_visits->openVisit(m_index);
        else if (action == setFocusAction()) {
            // Focus is given to the view before the selection changes, so the notice that
            // selectVisit triggers can report the item as focused.
            m_view->setFocus(Qt::OtherFocusReason);
            m_visits->selectVisit(m_index);
        }
    }
    QStringList keyBindingsForAction(const QString& action) const override
    {
        return action == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList();
    }

private:
    QPointer<QWidget> m_view;
    VisitList* m_visits;
    int m_index;
};

// A view as a list of its visits. The items are made when asked for and kept until the
// visits shown change.
class VisitListAccessible : public QAccessibleWidget
{
public:
    VisitListAccessible(QWidget* view, VisitList* visits) : QAccessibleWidget(view, QAccessible::List), m_visits(visits)
    {
    }
    ~VisitListAccessible() override { forgetItems(); }

    int childCount() const override { return m_visits->visitCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= m_visits->visitCount())
            return nullptr;
        // When the visits shown have changed, every cached item may stand for a different visit,
        // so all of them are deleted before any is handed out again.
        if (m_version != m_visits->visitsVersion()) {
            forgetItems();
            m_version = m_visits->visitsVersion();
        }
        if (const auto it = m_items.constFind(index); it != m_items.cend())
            return QAccessible::accessibleInterface(*it);
        auto* item = new VisitAccessible(widget(), m_visits, index);
        // Registering hands ownership of the item to Qt, and only its id is kept. forgetItems
        // frees the items through those ids.
        m_items.insert(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return m_version == m_visits->visitsVersion() ? it.key() : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
        // The first visit, in keyboard order, whose rectangle contains the point is the one
        // returned.
        for (int i = 0; i < m_visits->visitCount(); ++i)
            if (m_visits->visitRect(i).contains(at))
                return child(i);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const int selected = m_visits->selectedVisit();
        return widget()->hasFocus() && selected >= 0 ? child(selected) : nullptr;
    }

private:
    // This is const because child(), which is const, clears the cache from within. That is why the
    // cache and the version are mutable.
    void forgetItems() const
    {
        for (QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
        m_items.clear();
    }

    VisitList* m_visits;
    mutable QHash<int, QAccessible::Id> m_items;
    mutable quint64 m_version = 0;
};

// A drop-down list announced by its name, with the entry it shows as its value; its
// list of entries (and, when it can be typed into, its text box) as its children.
class NamedComboAccessible : public QAccessibleWidget
{
public:
    explicit NamedComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return box()->accessibleName();
        case QAccessible::Value: return box()->currentText();
        default: return QAccessibleWidget::text(t);
        }
    }
    // The popup list is always child 0. An editable box adds its text field as child 1.
    int childCount() const override { return box()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0 && box()->view())
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->lineEdit())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (box()->view() && child->object() == box()->view())
            return 0;
        if (box()->lineEdit() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view() && box()->view()->isVisible();
        s.editable = box()->isEditable();
        return s;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override
    {
        // Both actions open the popup, since a drop-down has nothing else to press.
        if (action == showMenuAction() || action == pressAction())
            box()->showPopup();
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (auto* days = qobject_cast<DayView*>(object))
        return new VisitListAccessible(days, days);
    if (auto* glance = qobject_cast<GlanceView*>(object))
        return new VisitListAccessible(glance, glance);
    if (auto* box = qobject_cast<QComboBox*>(object); box && box->property(kAnnounceByName).toBool())
        return new NamedComboAccessible(box);
    // Returning null lets Qt fall back to its own interface for every other object.
    return nullptr;
}

} // namespace

void installViewAccessibility()
{
    // Qt keeps each installed factory, so installing this one twice would only register it again.
    // The flag makes later calls do nothing.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

void announceByName(QComboBox* box)
{
    installViewAccessibility();
    // The property is set before any old interface is deleted, so the next query goes through the
    // factory and builds a NamedComboAccessible. An interface that is already named is left alone
    // when the call is repeated.
    box->setProperty(kAnnounceByName, true);
    // Filling or naming the list has made it an interface already: that one goes, so
    // that the list is announced by its name from now on.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(box);
    if (made && !dynamic_cast<NamedComboAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void visitSelectionChanged(QWidget* view, int index)
{
    // Nothing is sent while no assistive tool listens, or when the index is -1 because nothing is
    // selected.
    if (!QAccessible::isActive() || index < 0)
        return;
    QAccessibleEvent selection(view, QAccessible::Selection);
    selection.setChild(index);
    QAccessible::updateAccessibility(&selection);
    // The focus event is sent only when the view has focus, matching what VisitAccessible::state
    // reports as focused.
    if (view->hasFocus()) {
        QAccessibleEvent focus(view, QAccessible::Focus);
        focus.setChild(index);
        QAccessible::updateAccessibility(&focus);
    }
}

QString visitText(const QString& from, const QString& to, const QString& text)
{
    // The translation context is that of VisitList. For example, from "14:00", to "15:30" and
    // empty text give "14:00 to 15:30", and no comma is added.
    const QString times = QCoreApplication::translate("rw::sched::VisitList", "%1 to %2").arg(from, to);
    return text.isEmpty() ? times : times + QStringLiteral(", ") + text;
}

} // namespace rw::sched
