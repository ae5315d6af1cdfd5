#include "customers/NeedsEditor.h"

#include "database/Dataset.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QToolButton>

namespace rw {

QString needsTaskCaption(int task)
{
    switch (task) {
    case 1: return QStringLiteral("Personal Care (washing, dressing)");
    case 2: return QStringLiteral("Feeding");
    case 3: return QStringLiteral("Personal Hygiene (toileting etc)");
    case 4: return QStringLiteral("Cooking meals");
    case 5: return QStringLiteral("Cleaning (general housework)");
    case 6: return QStringLiteral("Shopping");
    case 7: return QStringLiteral("Transportation");
    case 8: return QStringLiteral("Ironing");
    case 9: return QStringLiteral("Medication");
    default: return {};
    }
}

QString needsTickField(int task) { return QStringLiteral("N%1").arg(task); }
QString needsMinutesField(int task) { return QStringLiteral("T%1").arg(task); }


namespace {
const QString kMinutesHint = QStringLiteral("select number of minutes for this task");

// A horizontal spin control for a minutes box: left steps down, right steps up, and
// both stop at the box's ends (the box does not wrap).
QWidget* makeHorizontalSpin(QSpinBox* box, int task, QWidget* parent)
{
    auto* spin = new QWidget(parent);
    spin->setObjectName(QStringLiteral("udNeedMins%1").arg(task));
    spin->setToolTip(kMinutesHint);
    auto* row = new QHBoxLayout(spin);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto make = [&](const char* suffix, Qt::ArrowType arrow, const QString& name) {
        auto* b = new QToolButton(spin);
        b->setObjectName(spin->objectName() + QLatin1String(suffix));
        b->setArrowType(arrow);
        b->setAutoRepeat(true);
        b->setToolTip(kMinutesHint);
        b->setAccessibleName(name);
        // The minutes box itself takes the keyboard (arrow keys, typing); the buttons
        // are for the mouse, so Tab does not stop twice more on every task.
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        return b;
    };
    const QString caption = rw::needsTaskCaption(task);
    QToolButton* down = make("Down", Qt::LeftArrow, caption + QStringLiteral(": fewer minutes"));
    QToolButton* up = make("Up", Qt::RightArrow, caption + QStringLiteral(": more minutes"));
    QObject::connect(down, &QToolButton::clicked, box, [box] { box->stepDown(); });
    QObject::connect(up, &QToolButton::clicked, box, [box] { box->stepUp(); });
    auto ends = [box, down, up](int value) {
        down->setEnabled(value > box->minimum());
        up->setEnabled(value < box->maximum());
    };
    QObject::connect(box, &QSpinBox::valueChanged, spin, ends);
    ends(box->value());
    return spin;
}
} // namespace

NeedsEditor::NeedsEditor(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NeedsEditor"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setColumnMinimumWidth(0, rw::kNeedsTaskColumnWidth);
    grid->setColumnMinimumWidth(1, rw::kNeedsMinutesColumnWidth);
    for (int task = 1; task <= kTaskCount; ++task) {
        auto* tick = new QCheckBox(rw::needsTaskCaption(task), this);
        tick->setObjectName(QStringLiteral("cbNeed%1").arg(task));

        auto* box = new QSpinBox(this);
        box->setObjectName(QStringLiteral("edNeedMins%1").arg(task));
        box->setRange(0, kMaxMinutes);
        box->setSingleStep(1);
        box->setWrapping(false);
        box->setValue(0);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // Text that is not a whole number from 0 to 240 goes back to the last valid
        // value when the box is left; what is written is always value().
        box->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
        box->setToolTip(kMinutesHint);
        box->setAccessibleName(rw::needsTaskCaption(task) + QStringLiteral(" minutes"));
        box->setFixedWidth(rw::kNeedsMinutesColumnWidth);

        QWidget* spin = makeHorizontalSpin(box, task, this);

        grid->addWidget(tick, task - 1, 0);
        grid->addWidget(box, task - 1, 1);
        grid->addWidget(spin, task - 1, 2, Qt::AlignLeft);
        m_ticks << tick;
        m_minutes << box;
    }
    grid->setColumnStretch(3, 1);
    for (int i = 1; i < kTaskCount; ++i) {
        setTabOrder(m_ticks[i - 1], m_minutes[i - 1]);
        setTabOrder(m_minutes[i - 1], m_ticks[i]);
    }
    setTabOrder(m_ticks.last(), m_minutes.last());
}

bool NeedsEditor::ticked(int task) const { return m_ticks.at(task - 1)->isChecked(); }

int NeedsEditor::minutes(int task) const { return m_minutes.at(task - 1)->value(); }

int NeedsEditor::totalMinutes() const
{
    int total = 0;
    for (int task = 1; task <= kTaskCount; ++task)
        total += minutes(task);
    return total;
}

void NeedsEditor::load(rw::Dataset& needs)
{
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
