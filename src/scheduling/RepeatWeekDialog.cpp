/*
 * Builds a plan for repeating one week's visits on the chosen schedules, then writes its copies.
 * The constructor takes its controls from the generated form and shows the chosen week's range.
 * Check builds a WeekRepeat for the picked date and number of weeks, then lists each clashing copy
 * (ticked) and each copy moved by a clock change (unticked), with the copy's index stored on its
 * row. OK checks again if the week or count changed since the last check, and stops there while
 * anything is listed. Otherwise it skips the ticked copies, writes the rest behind a progress
 * dialog, reloads the manager and reports the counts.
 */
#include "scheduling/RepeatWeekDialog.h"

#include "database/DbError.h"
#include "platform/MessageService.h"
#include "scheduling/core/Appointment.h"
#include "scheduling/core/ScheduleManager.h"
#include "ui_RepeatWeekDialog.h"

#include <algorithm>

#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>

namespace rw {

using rw::sched::WeekRepeat;

namespace {
// The locale's short day name, then day and month as two digits and the four-digit year.
QString dayText(const QDate& d) { return QLocale().toString(d, QStringLiteral("ddd dd/MM/yyyy")); }
} // namespace

RepeatWeekDialog::RepeatWeekDialog(const QString& dataFolder, rw::sched::ScheduleManager* manager, const QStringList& names,
                                   const QDate& week, QWidget* parent)
    : QDialog(parent), m_dataFolder(dataFolder), m_manager(manager), m_names(names)
{
    // The form object is local: setupUi parents the widgets to the dialog, so only the pointers
    // kept below outlive it.
    Ui::RepeatWeekDialog ui;
    ui.setupUi(this);
    m_weekPicker = ui.RepeatWeekPicker;
    m_weeksSpin = ui.RepeatWeeksSpin;
    m_weekRangeLabel = ui.lblRepeatWeekRange;
    m_summaryLabel = ui.lblRepeatSummary;
    m_clashList = ui.RepeatClashList;
    m_checkButton = ui.btnRepeatCheck;
    m_okButton = ui.btnRepeatOK;
    m_cancelButton = ui.btnRepeatCancel;
    ui.lblRepeatWho->setText(names.size() == 1
                                 ? tr("The visits on the schedule of %1").arg(names.first())
                                 : tr("The visits on the schedules of %1").arg(names.join(QStringLiteral(", "))));
    m_weekPicker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    m_weekPicker->setDate(week);
    // The spin box's top is the most weeks a plan allows.
    m_weeksSpin->setMaximum(WeekRepeat::kMostWeeks);

    connect(m_weekPicker, &QDateEdit::dateChanged, this, &RepeatWeekDialog::showWeek);
    connect(m_checkButton, &QPushButton::clicked, this, &RepeatWeekDialog::onCheckClicked);
    connect(m_okButton, &QPushButton::clicked, this, &RepeatWeekDialog::onOkClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Called once here so the range label is filled before any date change fires the signal.
    showWeek();
}

RepeatWeekDialog::~RepeatWeekDialog() = default;

void RepeatWeekDialog::showWeek()
{
    // Any date in a week maps to that week's first day, and the label spans seven days, first to
    // first plus six.
    const QDate first = WeekRepeat::weekStartOf(m_weekPicker->date());
    m_weekRangeLabel->setText(dayText(first) + QStringLiteral(" - ") + dayText(first.addDays(6)));
}

bool RepeatWeekDialog::planIsCurrent() const
{
    // The week start is compared, not the picked date, so choosing another day of the same week
    // keeps the plan current.
    return m_plan && m_plan->weekStart() == WeekRepeat::weekStartOf(m_weekPicker->date()) &&
           m_plan->weeks() == m_weeksSpin->value();
}

void RepeatWeekDialog::onCheckClicked()
{
    // The old plan goes first, so every early return leaves m_plan null, and onOkClicked stops on
    // that.
    m_plan.reset();
    m_clashList->clear();
    m_summaryLabel->clear();
    // Built in a local and stored only at the end, so a failed check never leaves a half-listed
    // plan.
    std::unique_ptr<WeekRepeat> plan;
    try {
        plan = std::make_unique<WeekRepeat>(m_dataFolder, m_names, m_weekPicker->date(),
                                            m_weeksSpin->value());
    } catch (const rw::sched::ScheduleError& e) {
        rw::Messages::information(e.text());
        return;
    } catch (const rw::DbError& e) {
        rw::Messages::error(e.text());
        return;
    }
    // A week with no visits returns with m_plan still null.
    if (plan->visitCount() == 0) {
        rw::Messages::information(
            tr("There are no visits to repeat in the week of %1.").arg(dayText(plan->weekStart())));
        return;
    }
    // Counts distinct copies: a copy that clashes with two visits gives two rows but adds one to
    // the set.
    QSet<int> listed;
    for (const WeekRepeat::Clash& c : plan->clashes()) {
        auto* item = new QListWidgetItem(plan->describe(c), m_clashList);
        // The copy index is read back from each row in onOkClicked to build the skip set.
        item->setData(Qt::UserRole, c.copy);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A copy clashing with several visits is listed for each; ticking any skips it.
        item->setCheckState(Qt::Checked);
        listed.insert(c.copy);
    }
    // A copy moved off a time the clocks skip is made where it was moved, unless ticked.
    for (int copy : plan->moved()) {
        auto* item = new QListWidgetItem(plan->describeMoved(copy), m_clashList);
        item->setData(Qt::UserRole, copy);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    QString summary = tr("%1 visits in the week, %2 copies to make; %3 of them would clash.")
                          .arg(plan->visitCount())
                          .arg(plan->copies().size())
                          .arg(listed.size());
    if (!plan->moved().isEmpty())
        summary += QLatin1Char(' ') + tr("%1 fall when the clocks go forward and are moved to the first minute that exists.")
                                          .arg(plan->moved().size());
    m_summaryLabel->setText(summary);
    m_plan = std::move(plan);
}

void RepeatWeekDialog::onOkClicked()
{
    // A missing or stale plan is checked again here. If any row gets listed, the user sees it
    // before anything is written; with nothing listed, writing goes on with an empty skip set.
    if (!planIsCurrent()) {
        onCheckClicked();
        if (!m_plan)
            return;
        // What would clash, and what the clocks move, is seen before anything is written.
        if (!m_plan->clashes().isEmpty()) {
            rw::Messages::information(tr("Some copies would clash with other visits: they are listed, and the "
                                         "ticked ones will be skipped. Press Repeat again to make the copies."));
            return;
        }
        if (!m_plan->moved().isEmpty()) {
            rw::Messages::information(tr("Some copies fall when the clocks go forward: they are listed, moved to the "
                                         "first minute that exists, or skipped if you tick them. Press Repeat again to "
                                         "make the copies."));
            return;
        }
    }
    // A set, so a copy ticked in several rows is skipped once. Ticking any one of its rows is
    // enough to skip it.
    QSet<int> skip;
    for (int i = 0; i < m_clashList->count(); ++i)
        if (m_clashList->item(i)->checkState() == Qt::Checked)
            skip.insert(m_clashList->item(i)->data(Qt::UserRole).toInt());
    // For example, 10 copies with 2 distinct copies ticked gives 8 to write.
    const int total = int(m_plan->copies().size() - skip.size());
    if (total == 0) {
        rw::Messages::information(tr("Every copy is skipped: nothing was copied."));
        return;
    }
    QProgressDialog progress(tr("Copying the visits..."), tr("Cancel"), 0, total, this);
    progress.setObjectName(QStringLiteral("RepeatProgress"));
    progress.setWindowModality(Qt::WindowModal);
    // The progress dialog only appears if writing takes longer than half a second.
    progress.setMinimumDuration(500);
    bool done = false;
    try {
        // The callback's false return, once Cancel is pressed, asks write to stop; a false result
        // is then reported as nothing copied.
        done = m_plan->write(skip, [&progress](int n, int) {
            progress.setValue(n);
            return !progress.wasCanceled();
        });
    } catch (const rw::sched::ClashAppeared& e) {
        progress.cancel();
        rw::Messages::error(tr("Another desk has just saved visits that copies would overlap:") + QLatin1Char('\n') +
                            rw::sched::clashLines(e.visits()).join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
                            tr("Nothing was copied. Choose the week again to see every clash."));
        return;
    } catch (const rw::DbError& e) {
        progress.cancel();
        rw::Messages::error(tr("The visits were not copied: %1").arg(e.text()));
        return;
    }
    // Hides the progress dialog before any message box is shown.
    progress.reset();
    if (!done) {
        rw::Messages::information(tr("Nothing was copied."));
        return;
    }
    // Reloads so the views pick up the new copies; with no manager given, this is skipped.
    if (m_manager)
        m_manager->reload();
    QString said = (total == 1 ? tr("1 copy made") : tr("%1 copies made").arg(total)) + QLatin1Char(' ') +
                   (m_plan->weeks() == 1 ? tr("in the next week.") : tr("in the next %1 weeks.").arg(m_plan->weeks()));
    if (!skip.isEmpty())
        said += QLatin1Char(' ') + tr("%1 skipped.").arg(skip.size());
    // Moved copies that were also ticked are left out. For example, 3 moved with 1 of them ticked
    // reports 2.
    const qsizetype moved = std::count_if(m_plan->moved().cbegin(), m_plan->moved().cend(),
                                          [&skip](int copy) { return !skip.contains(copy); });
    if (moved > 0)
        said += QLatin1Char(' ') + tr("%1 moved to the first minute after the clocks go forward.").arg(moved);
    rw::Messages::information(said);
    accept();
}

} // namespace rw
