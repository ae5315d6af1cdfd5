#pragma once
// The dialog that repeats a week's visits in the following weeks: the week and the
// number of weeks are chosen, the copies that would clash are listed (ticked ones are
// skipped) before anything is written, and the copies are written all together.
#include "scheduling/core/WeekRepeat.h"

#include <QDialog>
#include <memory>

class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace rw::sched {
class ScheduleManager;
}

namespace rw {

class RepeatWeekDialog : public QDialog
{
    Q_OBJECT
public:
    RepeatWeekDialog(const QString& dataFolder, rw::sched::ScheduleManager* manager, const QStringList& names,
                     const QDate& week, QWidget* parent = nullptr);
    ~RepeatWeekDialog() override;

    // Handlers.
    void onCheckClicked(); // btnRepeatCheckClick
    void onOkClicked(); // btnRepeatOKClick

    QDateEdit* weekPicker() const { return m_weekPicker; }
    QSpinBox* weeksSpin() const { return m_weeksSpin; }
    QListWidget* clashList() const { return m_clashList; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    // The plan last checked (null before a check, or when the week had nothing).
    const rw::sched::WeekRepeat* plan() const { return m_plan.get(); }

private:
    bool planIsCurrent() const;
    void showWeek();

    QString m_dataFolder;
    rw::sched::ScheduleManager* m_manager;
    QStringList m_names;
    std::unique_ptr<rw::sched::WeekRepeat> m_plan;

    QDateEdit* m_weekPicker;
    QSpinBox* m_weeksSpin;
    QLabel* m_weekRangeLabel;
    QLabel* m_summaryLabel;
    QListWidget* m_clashList;
    QPushButton* m_checkButton;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};

} // namespace rw
