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
class TJvTFScheduleManager;
}

class TRepeatWeek : public QDialog
{
    Q_OBJECT
public:
    TRepeatWeek(const QString& dataFolder, rw::sched::TJvTFScheduleManager* manager, const QStringList& names,
                const QDate& week, QWidget* parent = nullptr);
    ~TRepeatWeek() override;

    // Handlers.
    void btnRepeatCheckClick();
    void btnRepeatOKClick();

    QDateEdit* RepeatWeekPicker() const { return m_RepeatWeekPicker; }
    QSpinBox* RepeatWeeksSpin() const { return m_RepeatWeeksSpin; }
    QLabel* lblRepeatWeekRange() const { return m_lblRepeatWeekRange; }
    QLabel* lblRepeatSummary() const { return m_lblRepeatSummary; }
    QListWidget* RepeatClashList() const { return m_RepeatClashList; }
    QPushButton* btnRepeatCheck() const { return m_btnRepeatCheck; }
    QPushButton* btnRepeatOK() const { return m_btnRepeatOK; }
    QPushButton* btnRepeatCancel() const { return m_btnRepeatCancel; }
    // The plan last checked (null before a check, or when the week had nothing).
    const rw::sched::WeekRepeat* plan() const { return m_plan.get(); }

private:
    bool planIsCurrent() const;
    void showWeek();

    QString m_dataFolder;
    rw::sched::TJvTFScheduleManager* m_manager;
    QStringList m_names;
    std::unique_ptr<rw::sched::WeekRepeat> m_plan;

    QDateEdit* m_RepeatWeekPicker;
    QSpinBox* m_RepeatWeeksSpin;
    QLabel* m_lblRepeatWeekRange;
    QLabel* m_lblRepeatSummary;
    QListWidget* m_RepeatClashList;
    QPushButton* m_btnRepeatCheck;
    QPushButton* m_btnRepeatOK;
    QPushButton* m_btnRepeatCancel;
};
