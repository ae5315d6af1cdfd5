/*
 * Builds the needs editor from its generated form and gathers the nine tick boxes and nine minutes
 * boxes into two lists, where task i sits at index i - 1. Each minutes box is paired with its
 * arrow buttons. load() fills the controls from the needs dataset's current row, and write()
 * copies them back. The editor never posts, so the caller must put the row into edit or insert
 * before write() and post it afterwards.
 */
#include "customers/NeedsEditor.h"

#include "database/Dataset.h"
#include "ui_NeedsEditor.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QToolButton>

namespace rw {

// For example, task 3 maps to the fields "N3" and "T3".
QString needsTickField(int task) { return QStringLiteral("N%1").arg(task); }
QString needsMinutesField(int task) { return QStringLiteral("T%1").arg(task); }

namespace {
// A horizontal spin control for a minutes box: left steps down, right steps up, and
// both stop at the box's ends (the box does not wrap).
void wireArrows(QSpinBox* box, QToolButton* down, QToolButton* up, const QString& task)
{
    down->setAccessibleName(NeedsEditor::tr("%1: fewer minutes").arg(task));
    up->setAccessibleName(NeedsEditor::tr("%1: more minutes").arg(task));
    QObject::connect(down, &QToolButton::clicked, box, [box] { box->stepDown(); });
    QObject::connect(up, &QToolButton::clicked, box, [box] { box->stepUp(); });
    // Each arrow is greyed out at its end of the box's range. At the box's minimum the down arrow
    // is disabled, and at its maximum the up arrow is.
    auto ends = [box, down, up](int value) {
        down->setEnabled(value > box->minimum());
        up->setEnabled(value < box->maximum());
    };
    // With the down button as the context object, the connection is dropped if that button is
    // destroyed.
    QObject::connect(box, &QSpinBox::valueChanged, down, ends);
    // The first call sets the arrows to match the starting value, before any change has been
    // signalled.
    ends(box->value());
}
} // namespace

NeedsEditor::NeedsEditor(QWidget* parent) : QWidget(parent)
{
    Ui::NeedsEditor ui;
    ui.setupUi(this);
    m_ticks = {ui.cbNeed1, ui.cbNeed2, ui.cbNeed3, ui.cbNeed4, ui.cbNeed5,
               ui.cbNeed6, ui.cbNeed7, ui.cbNeed8, ui.cbNeed9};
    m_minutes = {ui.edNeedMins1, ui.edNeedMins2, ui.edNeedMins3, ui.edNeedMins4, ui.edNeedMins5,
                 ui.edNeedMins6, ui.edNeedMins7, ui.edNeedMins8, ui.edNeedMins9};
    // Indexed by task - 1, the same as m_ticks and m_minutes.
    const std::pair<QToolButton*, QToolButton*> arrows[kTaskCount] = {
        {ui.udNeedMins1Down, ui.udNeedMins1Up}, {ui.udNeedMins2Down, ui.udNeedMins2Up},
        {ui.udNeedMins3Down, ui.udNeedMins3Up}, {ui.udNeedMins4Down, ui.udNeedMins4Up},
        {ui.udNeedMins5Down, ui.udNeedMins5Up}, {ui.udNeedMins6Down, ui.udNeedMins6Up},
        {ui.udNeedMins7Down, ui.udNeedMins7Up}, {ui.udNeedMins8Down, ui.udNeedMins8Up},
        {ui.udNeedMins9Down, ui.udNeedMins9Up}};
    for (int task = 1; task <= kTaskCount; ++task) {
        QSpinBox* box = minutesBox(task);
        // taskCaption() reads the tick box's text, so this runs after setupUi() and after m_ticks
        // is filled.
        box->setAccessibleName(minutesName(task));
        wireArrows(box, arrows[task - 1].first, arrows[task - 1].second, taskCaption(task));
    }
}

QString NeedsEditor::taskCaption(int task) const
{
    return taskBox(task)->text();
}

QString NeedsEditor::minutesName(int task) const
{
    return tr("%1 minutes").arg(taskCaption(task));
}

bool NeedsEditor::ticked(int task) const { return m_ticks.at(task - 1)->isChecked(); }

int NeedsEditor::minutes(int task) const { return m_minutes.at(task - 1)->value(); }

// The sum includes unticked tasks. For example, minutes of 30, 15 and seven zeros give 45.
int NeedsEditor::totalMinutes() const
{
    int total = 0;
    for (int task = 1; task <= kTaskCount; ++task)
        total += minutes(task);
    return total;
}

void NeedsEditor::load(rw::Dataset& needs)
{
    // An inactive or empty dataset has no row to read. Clearing keeps the previous customer's
    // needs from staying in the controls.
    if (!needs.isActive() || needs.isEmpty()) {
        clear();
        return;
    }
    for (int task = 1; task <= kTaskCount; ++task) {
        m_ticks[task - 1]->setChecked(needs.field(rw::needsTickField(task)).asBoolean());
        m_minutes[task - 1]->setValue(needs.field(rw::needsMinutesField(task)).asInteger());
    }
}

void NeedsEditor::write(rw::Dataset& needs) const
{
    for (int task = 1; task <= kTaskCount; ++task) {
        needs.setValue(rw::needsTickField(task), ticked(task));
        needs.setValue(rw::needsMinutesField(task), minutes(task));
    }
    // TotalMins comes from the same boxes as T1 to T9, so the stored total always equals the sum
    // written with it.
    needs.setValue(QStringLiteral("TotalMins"), totalMinutes());
}

void NeedsEditor::clear()
{
    for (int task = 1; task <= kTaskCount; ++task) {
        m_ticks[task - 1]->setChecked(false);
        m_minutes[task - 1]->setValue(0);
    }
}

} // namespace rw
