#pragma once
// The needs editor: nine care tasks, each a tick box with a minutes box and a
// horizontal spin control beside it. The same editor serves the needs page's EDIT and
// the customer section's Inserting and Editing states. Its state lives only in these
// controls until write() puts it into a needs row. A minutes box takes a whole number
// from 0 to 240: other text goes back to the last valid value when the box is left, so
// what is written is always the box's value. The read-only needs page of the customer
// section lines its columns up with the editor's (280 and 70 pixels).
//
// Object names, for task i from 1 to 9: tick box "cbNeed<i>", minutes box
// "edNeedMins<i>", spin control "udNeedMins<i>" (buttons "udNeedMins<i>Down" and
// "udNeedMins<i>Up").
#include <QWidget>

class QCheckBox;
class QSpinBox;
class QToolButton;

namespace rw {
class Dataset;

// The tick and minutes fields of task 1 to 9: "N<i>" and "T<i>".
QString needsTickField(int task);
QString needsMinutesField(int task);

class NeedsEditor : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTaskCount = 9;
    static constexpr int kMaxMinutes = 240;

    explicit NeedsEditor(QWidget* parent = nullptr);

    // Load: each tick box takes N<i>, each minutes box T<i>, from the needs dataset's
    // current row; a dataset without a row loads as cleared.
    void load(rw::Dataset& needs);
    // Write: N1–N9, T1–T9 and TotalMins (the sum of all nine minutes, ticked or not)
    // into a needs row that is being edited or inserted. The caller posts the row.
    void write(rw::Dataset& needs) const;
    // Clear: nothing ticked, every minutes box 0.
    void clear();

    QCheckBox* taskBox(int task) const { return m_ticks.at(task - 1); }
    // The caption of care task 1 to 9 (the read-only needs page shows the same), and the
    // spoken name of its minutes.
    QString taskCaption(int task) const;
    QString minutesName(int task) const;
    QSpinBox* minutesBox(int task) const { return m_minutes.at(task - 1); }
    bool ticked(int task) const;
    int minutes(int task) const;
    int totalMinutes() const;

private:
    QList<QCheckBox*> m_ticks;
    QList<QSpinBox*> m_minutes;
};

} // namespace rw
