#pragma once
// The scheduling dialogs made once at start-up and kept for the whole run: the
// appointment editor, the visible-schedules dialog and the share dialog. The start-up
// sequence fills the two schedule check lists; the Scheduling section tells the dialogs
// which views they work with.
#include "scheduling/core/Appointment.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimeEdit;
class QToolButton;

namespace rw {
class Query;
}
namespace rw::sched {
class DayView;
class GlanceView;
class ScheduleManager;
} // namespace rw::sched

namespace rw {

class DataModule;
namespace Ui {
class AppointmentEditor;
}

// Up and down arrows that move a position between a minimum and a maximum, without
// wrapping round.
class StepArrows : public QWidget
{
    Q_OBJECT
public:
    explicit StepArrows(QWidget* parent = nullptr);
    // The position is kept within min and max.
    void setRange(int min, int max);
    int position() const { return m_position; }
    void setPosition(int position);
    void step(int by); // as one click of an arrow
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

signals:
    void clicked();

private:
    int m_min = 0;
    int m_max = 0;
    int m_position = 0;
    QToolButton* m_up;
    QToolButton* m_down;
};

// The appointment editor: makes a new appointment or changes an existing one. A client
// visit records the client and the employee in "appointment.DB"; a comment records
// neither. The row there and the appointment's own rows are saved together or not at all.
// Form name: TApptEdit.
class AppointmentEditor : public QDialog
{
    Q_OBJECT
public:
    AppointmentEditor(DataModule* data, rw::sched::ScheduleManager* manager, QWidget* parent = nullptr);
    ~AppointmentEditor() override;

    // The day view whose selection a new appointment takes; without a selection, the
    // single view's day and employee.
    void setScheduleView(rw::sched::DayView* days);

    // Where "now" comes from for a new appointment without selected cells.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Shows the dialog modally for the appointment, or for a new one when null.
    int openFor(rw::sched::Appointment* appt);
    // The show steps for the appointment (or a new one) without showing the dialog;
    // false when nothing could be set up. runCloseSteps ends what this begins.
    bool prepareFor(rw::sched::Appointment* appt);

    // Between the show and the close steps: the appointment, and whether the dialog made it.
    rw::sched::Appointment* appointment() const { return m_appt; }
    bool isNew() const { return m_new; }

    // Handlers.
    bool runShowSteps(); // FormShow: false when no appointment could be set up (nothing shown)
    void onClientCheckToggled(); // cbApptEditChange
    void onAlarmArrowsClicked(); // UpDown1Click
    void onAdjustTimeClicked(); // btnAdjustTimeClick
    // Every closing: true when the dialog may close.
    bool runCloseSteps(bool ok); // FormClose

    void done(int result) override;

    QLabel* clientLabel() const { return m_clientLabel; }
    QComboBox* clientCombo() const { return m_clientCombo; }
    QLabel* commentLabel() const { return m_commentLabel; }
    QLineEdit* commentEdit() const { return m_commentEdit; }
    QCheckBox* clientCheck() const { return m_clientCheck; }
    QDateEdit* startDatePicker() const { return m_startDatePicker; }
    QTimeEdit* startTimePicker() const { return m_startTimePicker; }
    QDateEdit* endDatePicker() const { return m_endDatePicker; }
    QTimeEdit* endTimePicker() const { return m_endTimePicker; }
    QCheckBox* alarmEnabledCheck() const { return m_alarmEnabledCheck; }
    QLineEdit* alarmAdvanceEdit() const { return m_alarmAdvanceEdit; }
    StepArrows* alarmArrows() const { return m_alarmArrows; }
    QPushButton* adjustTimeButton() const { return m_adjustTimeButton; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QComboBox* clientNumberCombo() const { return m_clientNumberCombo; }
    QComboBox* clientMinutesCombo() const { return m_clientMinutesCombo; }
    QCheckBox* noClientsCheck() const { return m_noClientsCheck; }

    // The longest text "appointment.DB" keeps of a client's name or a comment.
    static constexpr int kClientNameSize = 50;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeControls(const Ui::AppointmentEditor& ui);
    void setUpLists();
    void showClientMode(bool client);
    static void setEntries(QComboBox* list, const QStringList& entries);
    void fillClients();
    bool setUpNew();
    void showAppointment();
    int chosenClient() const; // -1 when the typed text is no entry
    bool keepingStoredClient() const;
    bool clashesAccepted(bool again = false);
    void save();
    QString dataFolder() const;

    DataModule* m_data;
    rw::sched::ScheduleManager* m_manager;
    QPointer<rw::sched::DayView> m_days;
    rw::Query* m_needs;
    rw::Query* m_clients;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };

    rw::sched::Appointment* m_appt = nullptr;
    bool m_new = false;
    // A client visit shown while there are no clients to choose: saved with its client.
    bool m_keepClient = false;
    // The schedules a new appointment is made on, fixed when it is set up.
    QStringList m_newSchedules;
    // An existing client visit's row as stored: its client (kept while the user leaves
    // the client list as it was shown) and its employee.
    struct StoredClient
    {
        qint64 id = 0;
        QString name;
        int employee = 0;
    };
    std::optional<StoredClient> m_storedClient;
    int m_shownClient = -1; // the entry shown for it; -1 when its client is no longer listed

    QLabel* m_clientLabel;
    QComboBox* m_clientCombo;
    QLabel* m_commentLabel;
    QLineEdit* m_commentEdit;
    QCheckBox* m_clientCheck;
    QDateEdit* m_startDatePicker;
    QTimeEdit* m_startTimePicker;
    QDateEdit* m_endDatePicker;
    QTimeEdit* m_endTimePicker;
    QCheckBox* m_alarmEnabledCheck;
    QLineEdit* m_alarmAdvanceEdit;
    StepArrows* m_alarmArrows;
    QPushButton* m_adjustTimeButton;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    QComboBox* m_clientNumberCombo;
    QComboBox* m_clientMinutesCombo;
    QCheckBox* m_noClientsCheck;
};

// A dialog holding a check list of schedule names with OK and Cancel.
class ScheduleCheckDialog : public QDialog
{
    Q_OBJECT
public:
    ScheduleCheckDialog(const QString& objectName, const QString& caption, QWidget* parent);

    QListWidget* checkList() const { return m_checkList; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    // Appends an unticked entry.
    void addSchedule(const QString& name);
    void clearSchedules();
    QStringList schedules() const;
    QStringList ticked() const;
    void setTicked(int row, bool ticked);
    // Ticks exactly the entries whose names are given.
    void tickOnly(const QStringList& names);

    void done(int result) override;
    // Every closing: true when the dialog may close.
    virtual bool runCloseSteps(bool ok) = 0; // FormClose

private:
    QListWidget* m_checkList = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

// Chooses the schedules the group view shows side by side and the week and month views
// list.
// Form name: TVisibleResources.
class VisibleSchedulesDialog : public ScheduleCheckDialog
{
    Q_OBJECT
public:
    explicit VisibleSchedulesDialog(QWidget* parent = nullptr);
    void setViews(rw::sched::DayView* days, rw::sched::GlanceView* weeks, rw::sched::GlanceView* months);
    int openDialog();
    void runShowSteps(); // FormShow
    bool runCloseSteps(bool ok) override; // FormClose

private:
    QPointer<rw::sched::DayView> m_days;
    QPointer<rw::sched::GlanceView> m_weeks;
    QPointer<rw::sched::GlanceView> m_months;
};

// Puts the selected appointment on any set of schedules, or deletes it when none is left.
// Form name: TShare.
class ShareDialog : public ScheduleCheckDialog
{
    Q_OBJECT
public:
    explicit ShareDialog(QWidget* parent = nullptr);
    int openFor(rw::sched::Appointment* appt);
    void runShowSteps(); // FormShow
    bool runCloseSteps(bool ok) override; // FormClose

private:
    QPointer<rw::sched::Appointment> m_appt;
};

} // namespace rw
