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
class TRTData;

namespace rw {
class Query;
}
namespace rw::sched {
class TJvTFDays;
class TJvTFGlance;
class TJvTFScheduleManager;
} // namespace rw::sched

// Up and down arrows that move a position between a minimum and a maximum, without
// wrapping round.
class TUpDown : public QWidget
{
    Q_OBJECT
public:
    TUpDown(int min, int max, QWidget* parent = nullptr);
    int Position() const { return m_position; }
    void setPosition(int position);
    void step(int by); // as one click of an arrow
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

signals:
    void clicked();

private:
    int m_min;
    int m_max;
    int m_position;
    QToolButton* m_up;
    QToolButton* m_down;
};

// The appointment editor: makes a new appointment or changes an existing one. A client
// visit records the client and the employee in "appointment.DB"; a comment records
// neither. The row there and the appointment's own rows are saved together or not at all.
class TApptEdit : public QDialog
{
    Q_OBJECT
public:
    TApptEdit(TRTData* data, rw::sched::TJvTFScheduleManager* manager, QWidget* parent = nullptr);
    ~TApptEdit() override;

    // The day view whose selection a new appointment takes; without a selection, the
    // single view's day and employee.
    void setScheduleView(rw::sched::TJvTFDays* days);

    // Where "now" comes from for a new appointment without selected cells.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Shows the dialog modally for the appointment, or for a new one when null.
    int openFor(rw::sched::TJvTFAppt* appt);
    // The show steps for the appointment (or a new one) without showing the dialog;
    // false when nothing could be set up. FormClose ends what this begins.
    bool prepareFor(rw::sched::TJvTFAppt* appt);

    // Between the show and the close steps: the appointment, and whether the dialog made it.
    rw::sched::TJvTFAppt* appointment() const { return m_appt; }
    bool isNew() const { return m_new; }

    // Handlers.
    bool FormShow(); // false when no appointment could be set up (nothing shown)
    void cbApptEditChange();
    void UpDown1Click();
    void btnAdjustTimeClick();
    // Every closing: true when the dialog may close.
    bool FormClose(bool ok);

    void done(int result) override;

    QLabel* lblClient() const { return m_lblClient; }
    QComboBox* cbApptClient() const { return m_cbApptClient; }
    QLabel* lblNote() const { return m_lblNote; }
    QLineEdit* Edit1() const { return m_Edit1; }
    QCheckBox* cbApptEdit() const { return m_cbApptEdit; }
    QDateEdit* StartDatePicker() const { return m_StartDatePicker; }
    QTimeEdit* StartTimePicker() const { return m_StartTimePicker; }
    QDateEdit* EndDatePicker() const { return m_EndDatePicker; }
    QTimeEdit* EndTimePicker() const { return m_EndTimePicker; }
    QCheckBox* AlarmEnabledCheck() const { return m_AlarmEnabledCheck; }
    QLineEdit* AlarmAdvanceEdit() const { return m_AlarmAdvanceEdit; }
    TUpDown* UpDown1() const { return m_UpDown1; }
    QPushButton* btnAdjustTime() const { return m_btnAdjustTime; }
    QPushButton* OKButton() const { return m_OKButton; }
    QPushButton* CancelButton() const { return m_CancelButton; }
    QComboBox* cbApptClientNum() const { return m_cbApptClientNum; }
    QComboBox* cbApptClientMins() const { return m_cbApptClientMins; }
    QCheckBox* cbNoCustomers() const { return m_cbNoCustomers; }

    // The longest text "appointment.DB" keeps of a client's name or a comment.
    static constexpr int kClientNameSize = 50;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showClientMode(bool client);
    static void setEntries(QComboBox* list, const QStringList& entries);
    void fillClients();
    bool setUpNew();
    void showAppointment();
    int chosenClient() const; // -1 when the typed text is no entry
    bool keepingStoredClient() const;
    bool clashesAccepted();
    void save();
    QString dataFolder() const;

    TRTData* m_data;
    rw::sched::TJvTFScheduleManager* m_manager;
    QPointer<rw::sched::TJvTFDays> m_days;
    rw::Query* m_needs;
    rw::Query* m_clients;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };

    rw::sched::TJvTFAppt* m_appt = nullptr;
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

    QLabel* m_lblClient;
    QComboBox* m_cbApptClient;
    QLabel* m_lblNote;
    QLineEdit* m_Edit1;
    QCheckBox* m_cbApptEdit;
    QDateEdit* m_StartDatePicker;
    QTimeEdit* m_StartTimePicker;
    QDateEdit* m_EndDatePicker;
    QTimeEdit* m_EndTimePicker;
    QCheckBox* m_AlarmEnabledCheck;
    QLineEdit* m_AlarmAdvanceEdit;
    TUpDown* m_UpDown1;
    QPushButton* m_btnAdjustTime;
    QPushButton* m_OKButton;
    QPushButton* m_CancelButton;
    QComboBox* m_cbApptClientNum;
    QComboBox* m_cbApptClientMins;
    QCheckBox* m_cbNoCustomers;
};

// A dialog holding a check list of schedule names with OK and Cancel.
class TScheduleCheckDialog : public QDialog
{
    Q_OBJECT
public:
    TScheduleCheckDialog(const QString& objectName, const QString& caption, QWidget* parent);

    QListWidget* ResourcesCheckList() const { return m_ResourcesCheckList; }
    QPushButton* OKButton() const { return m_OKButton; }
    QPushButton* CancelButton() const { return m_CancelButton; }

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
    virtual bool FormClose(bool ok) = 0;

private:
    QListWidget* m_ResourcesCheckList = nullptr;
    QPushButton* m_OKButton = nullptr;
    QPushButton* m_CancelButton = nullptr;
};

// Chooses the schedules the group view shows side by side and the week and month views
// list.
class TVisibleResources : public TScheduleCheckDialog
{
    Q_OBJECT
public:
    explicit TVisibleResources(QWidget* parent = nullptr);
    void setViews(rw::sched::TJvTFDays* days, rw::sched::TJvTFGlance* weeks, rw::sched::TJvTFGlance* months);
    int openDialog();
    void FormShow();
    bool FormClose(bool ok) override;

private:
    QPointer<rw::sched::TJvTFDays> m_days;
    QPointer<rw::sched::TJvTFGlance> m_weeks;
    QPointer<rw::sched::TJvTFGlance> m_months;
};

// Puts the selected appointment on any set of schedules, or deletes it when none is left.
class TShare : public TScheduleCheckDialog
{
    Q_OBJECT
public:
    explicit TShare(QWidget* parent = nullptr);
    int openFor(rw::sched::TJvTFAppt* appt);
    void FormShow();
    bool FormClose(bool ok) override;

private:
    QPointer<rw::sched::TJvTFAppt> m_appt;
};
