#include "scheduling/ScheduleDialogs.h"

#include "database/Database.h"
#include "database/DbError.h"
#include "database/Query.h"
#include "database/DataModule.h"
#include "database/Table.h"
#include "platform/MessageService.h"
#include "scheduling/DayView.h"
#include "scheduling/ClashQuestion.h"
#include "scheduling/GlanceView.h"
#include "scheduling/ViewAccessibility.h"
#include "scheduling/core/ScheduleManager.h"
#include "ui_AppointmentEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringListModel>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace rw {

using rw::sched::ScheduleError;
using rw::sched::Appointment;

// ---- the reminder's arrows ---------------------------------------------------------------

StepArrows::StepArrows(QWidget* parent) : QWidget(parent)
{
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus); // the number box takes the arrow keys
        b->setFixedSize(18, 12);
    }
    m_up->setAccessibleName(tr("More minutes"));
    m_down->setAccessibleName(tr("Fewer minutes"));
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(m_up);
    l->addWidget(m_down);
}

void StepArrows::setRange(int min, int max)
{
    m_min = min;
    m_max = max;
    setPosition(m_position);
}

void StepArrows::setPosition(int position) { m_position = qBound(m_min, position, m_max); }

void StepArrows::step(int by)
{
    setPosition(m_position + by);
    emit clicked();
}

// ---- the appointment editor ----------------------------------------------------------------

AppointmentEditor::AppointmentEditor(DataModule* data, rw::sched::ScheduleManager* manager, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_data(data), m_manager(manager)
{
    m_needs = new rw::Query(this);
    m_needs->setObjectName(QStringLiteral("NeedsMinutesQuery"));
    m_needs->setSql(QStringLiteral("Select CustomerID, TotalMins From needs Order By CustomerID, NeedsUnique"));
    m_clients = new rw::Query(this);
    m_clients->setObjectName(QStringLiteral("ClientListQuery"));

    Ui::AppointmentEditor ui;
    ui.setupUi(this);
    takeControls(ui);
    setUpLists();
    for (QDateEdit* picker : {m_startDatePicker, m_endDatePicker})
        picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    m_alarmArrows->setRange(0, 60);
    m_alarmAdvanceEdit->installEventFilter(this);

    // What the user does runs the handlers; what the show steps set does not.
    connect(m_clientCheck, &QCheckBox::clicked, this, &AppointmentEditor::onClientCheckToggled);
    connect(m_alarmArrows, &StepArrows::clicked, this, &AppointmentEditor::onAlarmArrowsClicked);
    connect(m_adjustTimeButton, &QPushButton::clicked, this, &AppointmentEditor::onAdjustTimeClicked);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void AppointmentEditor::takeControls(const Ui::AppointmentEditor& ui)
{
    m_clientLabel = ui.lblClient;
    m_clientCombo = ui.cbApptClient;
    m_commentLabel = ui.lblNote;
    m_commentEdit = ui.Edit1;
    m_clientCheck = ui.cbApptEdit;
    m_startDatePicker = ui.StartDatePicker;
    m_startTimePicker = ui.StartTimePicker;
    m_endDatePicker = ui.EndDatePicker;
    m_endTimePicker = ui.EndTimePicker;
    m_alarmEnabledCheck = ui.AlarmEnabledCheck;
    m_alarmAdvanceEdit = ui.AlarmAdvanceEdit;
    m_alarmArrows = ui.UpDown1;
    m_adjustTimeButton = ui.btnAdjustTime;
    m_okButton = ui.OKButton;
    m_cancelButton = ui.CancelButton;
    m_clientNumberCombo = ui.cbApptClientNum;
    m_clientMinutesCombo = ui.cbApptClientMins;
    m_noClientsCheck = ui.cbNoCustomers;
}

// The client list and the two hidden lists beside it, entry for entry.
void AppointmentEditor::setUpLists()
{
    // Thousands of clients: plain string lists fill far faster than item models.
    for (QComboBox* list : {m_clientCombo, m_clientNumberCombo, m_clientMinutesCombo})
        list->setModel(new QStringListModel(list));
    // Agencies have hundreds of clients: typing any part of a name offers those that
    // hold it.
    m_clientCombo->completer()->setFilterMode(Qt::MatchContains);
    m_clientCombo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    m_clientCombo->completer()->setCompletionMode(QCompleter::PopupCompletion);
    rw::sched::announceByName(m_clientCombo);
}

AppointmentEditor::~AppointmentEditor()
{
    // A new appointment still open when the program ends is not kept.
    if (m_appt && m_new && m_manager)
        m_manager->dispose(m_appt);
}

void AppointmentEditor::setScheduleView(rw::sched::DayView* days) { m_days = days; }

QString AppointmentEditor::dataFolder() const { return m_data->appointmentTable()->databaseName(); }

bool AppointmentEditor::prepareFor(Appointment* appt)
{
    m_appt = appt;
    m_new = false;
    if (runShowSteps())
        return true;
    m_appt = nullptr;
    return false;
}

int AppointmentEditor::openFor(Appointment* appt)
{
    if (!prepareFor(appt))
        return QDialog::Rejected;
    if (QWidget* owner = parentWidget()) {
        adjustSize();
        move(owner->window()->geometry().center() - rect().center());
    }
    return exec();
}

bool AppointmentEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The arrow keys in the number box work its arrows.
    if (watched == m_alarmAdvanceEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            m_alarmArrows->step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AppointmentEditor::showClientMode(bool client)
{
    m_clientLabel->setVisible(client);
    m_clientCombo->setVisible(client);
    m_commentLabel->setVisible(!client);
    m_commentEdit->setVisible(!client);
    m_adjustTimeButton->setEnabled(client && !m_noClientsCheck->isChecked());
}

void AppointmentEditor::setEntries(QComboBox* list, const QStringList& entries)
{
    static_cast<QStringListModel*>(list->model())->setStringList(entries);
}

// The clients in the customer table's order, each with its number and its assessed
// minutes. Only the three fields the lists need are read, in the table's own order, and
// the needs in one pass beside them; the table is left on its last client, as a walk
// through it would leave it, without moving its needs page along the way.
void AppointmentEditor::fillClients()
{
    rw::Table* customers = m_data->customerTable();
    if (!customers->isActive())
        customers->open();
    QHash<qint64, QString> minutes;
    m_needs->setDatabaseName(dataFolder());
    m_needs->open();
    auto closeNeeds = qScopeGuard([this] { m_needs->close(); });
    const int needsClient = m_needs->fieldIndex(QStringLiteral("CustomerID"));
    const int needsMinutes = m_needs->fieldIndex(QStringLiteral("TotalMins"));
    for (m_needs->first(); !m_needs->eof(); m_needs->next()) {
        const qint64 id = m_needs->fieldAt(needsClient).asLargeInt();
        if (!minutes.contains(id))
            minutes.insert(id, QString::number(m_needs->fieldAt(needsMinutes).asLargeInt()));
    }
    m_clients->setSql(QStringLiteral("Select BusinessUnique, Firstname, Surname From customer Order By ") +
                      customers->orderByClause());
    m_clients->setDatabaseName(dataFolder());
    m_clients->open();
    auto closeClients = qScopeGuard([this] { m_clients->close(); });
    QStringList names, numbers, mins;
    for (m_clients->first(); !m_clients->eof(); m_clients->next()) {
        const qint64 id = m_clients->fieldAt(0).asLargeInt();
        names << m_clients->fieldAt(1).asString().trimmed() + QLatin1Char(' ') + m_clients->fieldAt(2).asString().trimmed();
        numbers << QString::number(id);
        mins << minutes.value(id, QStringLiteral("0"));
    }
    if (!names.isEmpty())
        customers->last();
    // Each list is filled at once: an agency has thousands of clients, and the list
    // that finds them by part of a name follows one change, not one per client.
    setEntries(m_clientCombo, names);
    setEntries(m_clientNumberCombo, numbers);
    setEntries(m_clientMinutesCombo, mins);
}

bool AppointmentEditor::runShowSteps()
{
    {
        const QSignalBlocker quiet(m_clientCheck);
        m_clientCheck->setEnabled(true);
        m_clientCheck->setChecked(true);
    }
    m_noClientsCheck->setChecked(false);
    m_keepClient = false;
    for (QComboBox* list : {m_clientCombo, m_clientNumberCombo, m_clientMinutesCombo})
        setEntries(list, {});
    showClientMode(true);
    try {
        fillClients();
    } catch (const rw::DbError& e) {
        rw::Messages::error(e.text());
        return false;
    }
    if (m_clientCombo->count() == 0) {
        m_clientCombo->addItem(tr("NO CLIENT DETAILS"));
        m_clientNumberCombo->addItem(QStringLiteral("0"));
        m_clientMinutesCombo->addItem(QStringLiteral("0"));
        m_noClientsCheck->setChecked(true);
        m_clientCheck->setChecked(false);
        m_clientCheck->setEnabled(false);
        showClientMode(false);
    }
    m_clientCombo->setCurrentIndex(0);

    if (!m_appt) {
        if (!setUpNew())
            return false;
        m_new = true;
        showAppointment();
        setWindowTitle(tr("Add Appointment"));
    } else {
        m_new = false;
        showAppointment();
        setWindowTitle(tr("Edit Appointment"));
    }
    return true;
}

// A new appointment over the day view's selected cells; without any, on the day and the
// employee the single view shows, from now for one row's time. It is always made on a
// schedule: in the group view, or with no employee shown, the cells must be selected.
// Its change bracket stays open until the dialog closes.
bool AppointmentEditor::setUpNew()
{
    const QDateTime now = m_now();
    QDate startDate = now.date(), endDate = startDate;
    QTime startTime, endTime;
    QStringList schedules;
    using Days = rw::sched::DayView;
    if (m_days && m_days->hasSelection()) {
        startDate = m_days->colSchedDate(m_days->selStartCol());
        endDate = m_days->colSchedDate(m_days->selEndCol());
        startTime = m_days->rowStartTime(m_days->selStartRow());
        endTime = m_days->rowEndTime(m_days->selEndRow());
        for (int c = m_days->selStartCol(); c <= m_days->selEndCol(); ++c)
            if (!schedules.contains(m_days->colSchedName(c)))
                schedules << m_days->colSchedName(c);
    } else if (m_days && m_days->activeTemplate() == Days::Template::Linear && !m_days->linearName().isEmpty()) {
        startDate = endDate = m_days->linearStartDate();
        schedules << m_days->linearName();
        startTime = QTime(now.time().hour(), now.time().minute(), now.time().second());
        endTime = startTime.addSecs(m_days->granularity() * 60);
        // Late in the evening the row's time would pass midnight: the visit ends with the day.
        if (endTime <= startTime)
            endTime = QTime(23, 59, 59);
    }
    if (schedules.isEmpty()) {
        rw::Messages::information(tr("Please select the cells of the new appointment's time and schedule."));
        return false;
    }
    Appointment* appt = nullptr;
    try {
        appt = m_manager->makeAppointment();
        appt->setPersistent(true);
        appt->beginChange();
        appt->setPeriod(startDate, startTime, endDate, endTime);
        appt->setAlarmEnabled(false);
        appt->setAlarmAdvance(15);
    } catch (const ScheduleError& e) {
        if (appt)
            m_manager->dispose(appt);
        rw::Messages::error(e.text());
        return false;
    }
    m_appt = appt;
    m_newSchedules = schedules;
    return true;
}

void AppointmentEditor::showAppointment()
{
    m_startDatePicker->setDate(m_appt->startDate());
    m_startTimePicker->setTime(m_appt->startTime());
    m_endDatePicker->setDate(m_appt->endDate());
    m_endTimePicker->setTime(m_appt->endTime());
    m_alarmEnabledCheck->setChecked(m_appt->alarmEnabled());
    m_alarmAdvanceEdit->setText(QString::number(m_appt->alarmAdvance()));
    m_alarmArrows->setPosition(m_appt->alarmAdvance());

    // Whether it is a client visit is told by its "appointment.DB" row; a new appointment
    // has none yet.
    m_storedClient.reset();
    m_shownClient = -1;
    if (!m_new) {
        rw::Table* rows = m_data->appointmentTable();
        try {
            rows->open();
            auto closeRows = qScopeGuard([rows] { rows->close(); });
            rows->first();
            if (rows->locate(QStringLiteral("ApptID"), m_appt->id()) &&
                rows->field(QStringLiteral("ClientID")).asLargeInt() != 0)
                m_storedClient = StoredClient{rows->field(QStringLiteral("ClientID")).asLargeInt(),
                                              rows->field(QStringLiteral("ClientName")).asString(),
                                              rows->field(QStringLiteral("EmployeeID")).asInteger()};
        } catch (const rw::DbError& e) {
            rw::Messages::error(e.text());
        }
    }
    const bool noCustomers = m_noClientsCheck->isChecked();
    const QSignalBlocker quiet(m_clientCheck);
    if (m_storedClient) {
        m_commentEdit->clear();
        // The visit's own client, by its number: its text may have been changed in the day
        // view, or the client renamed since. A client no longer listed shows by the name
        // stored, and is kept unless another is chosen.
        m_shownClient = noCustomers ? -1 : m_clientNumberCombo->findText(QString::number(m_storedClient->id));
        if (m_shownClient >= 0) {
            m_clientCombo->setCurrentIndex(m_shownClient);
        } else if (!noCustomers) {
            m_clientCombo->setCurrentIndex(-1);
            m_clientCombo->setEditText(m_storedClient->name);
        }
        m_clientCheck->setChecked(!noCustomers);
        m_clientCheck->setEnabled(!noCustomers);
        m_keepClient = noCustomers;
        showClientMode(true);
    } else {
        m_clientCheck->setChecked(false);
        m_clientCheck->setEnabled(!noCustomers);
        showClientMode(false);
        m_commentEdit->setText(m_appt->description());
    }
}

void AppointmentEditor::onClientCheckToggled()
{
    const bool client = m_clientCheck->isChecked();
    m_keepClient = false;
    showClientMode(client);
    if (client)
        m_clientCombo->setFocus();
    else
        m_commentEdit->setFocus();
}

void AppointmentEditor::onAlarmArrowsClicked() { m_alarmAdvanceEdit->setText(QString::number(m_alarmArrows->position())); }

// A client visit whose client is no longer listed, its name left as shown.
bool AppointmentEditor::keepingStoredClient() const
{
    return m_storedClient && m_shownClient < 0 && m_clientCombo->currentIndex() < 0 &&
           m_clientCombo->currentText() == m_storedClient->name;
}

int AppointmentEditor::chosenClient() const
{
    // The entry picked from the list, unless its text was typed over since.
    const int current = m_clientCombo->currentIndex();
    const QString text = m_clientCombo->currentText();
    if (current >= 0 && m_clientCombo->itemText(current) == text)
        return current;
    return m_clientCombo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void AppointmentEditor::onAdjustTimeClicked()
{
    if (m_noClientsCheck->isChecked())
        return;
    const int client = chosenClient();
    if (client < 0)
        return;
    bool ok = false;
    int minutes = m_clientMinutesCombo->itemText(client).toInt(&ok);
    if (!ok || minutes <= 0)
        return;
    if (minutes >= 24 * 60) {
        rw::Messages::error(tr("This client's needs come to %1 minutes, a day or more: the end time cannot be set "
                               "from them.")
                                .arg(minutes));
        return;
    }
    // Only the time of day moves; past midnight it is early morning on the same end date.
    m_endTimePicker->setTime(m_startTimePicker->time().addSecs(minutes * 60));
}

void AppointmentEditor::done(int result)
{
    if (!runCloseSteps(result == QDialog::Accepted))
        return;
    QDialog::done(result);
}

bool AppointmentEditor::runCloseSteps(bool ok)
{
    if (!ok || !m_appt) {
        // A new appointment was never told to anyone: it goes without a trace.
        if (m_appt && m_new)
            m_manager->dispose(m_appt);
        m_appt = nullptr;
        m_new = false;
        m_newSchedules.clear();
        return true;
    }
    if (m_clientCheck->isChecked() && chosenClient() < 0 && !keepingStoredClient()) {
        rw::Messages::information(tr("Please pick a client from the list."));
        m_clientCombo->setFocus();
        return false;
    }
    const rw::sched::ApptState before = m_appt->state();
    // Asked again when another desk saved an overlapping visit after the question: that
    // save wrote nothing, and the editor stays as the user left it until the answer.
    for (bool again = false, saved = false; !saved; again = true) {
        try {
            if (!clashesAccepted(again))
                return false;
        } catch (const rw::DbError& e) {
            rw::Messages::error(e.text());
            return false;
        }
        try {
            save();
            saved = true;
        } catch (const rw::sched::ClashAppeared&) {
            m_manager->restore(m_appt, before);
        } catch (const ScheduleError& e) {
            m_manager->restore(m_appt, before);
            rw::Messages::error(e.text());
            return false;
        } catch (const rw::DbError& e) {
            m_manager->restore(m_appt, before);
            const QString said = tr("The appointment was not saved: %1");
            rw::Messages::error(e.text().startsWith(said.arg(QString())) ? e.text() : said.arg(e.text()));
            return false;
        }
    }
    m_appt = nullptr;
    m_new = false;
    m_newSchedules.clear();
    return true;
}

// A visit that would overlap another on one of its schedules is saved only when the user
// says so.
bool AppointmentEditor::clashesAccepted(bool again)
{
    const QDateTime start(m_startDatePicker->date(), m_startTimePicker->time());
    QTime endTime = m_endTimePicker->time();
    if (endTime <= QTime(0, 0, 0, 999))
        endTime = QTime(23, 59, 59); // as the period takes it
    const QDateTime end(m_endDatePicker->date(), endTime);
    const QStringList names = m_new ? m_newSchedules : m_appt->scheduleNames();
    return again ? rw::sched::clashesAcceptedAgain(dataFolder(), names, start, end, m_appt->id(), m_manager)
                 : rw::sched::clashesAccepted(dataFolder(), names, start, end, m_appt->id(), m_manager);
}

// The period and reminder, the "appointment.DB" row and the appointment's own rows, in
// one transaction: a visit is never left with a client but on no schedule, nor on a
// schedule with its client lost.
void AppointmentEditor::save()
{
    Appointment* appt = m_appt;
    const bool client = m_clientCheck->isChecked();
    // The employee of the schedule the visit is made on; an existing one keeps the
    // employee it was made for while that employee's schedule still holds it.
    std::optional<int> employee;
    if (client) {
        const QStringList schedules = m_new ? m_newSchedules : appt->scheduleNames();
        employee = m_manager->carerFor(m_storedClient ? std::optional<int>(m_storedClient->employee) : std::nullopt,
                                       schedules);
    }

    appt->beginChange();
    rw::Transaction transaction(dataFolder());
    appt->setPeriod(m_startDatePicker->date(), m_startTimePicker->time(), m_endDatePicker->date(),
                    m_endTimePicker->time());
    appt->setAlarmEnabled(m_alarmEnabledCheck->isChecked());
    appt->setAlarmAdvance(m_alarmAdvanceEdit->text().toInt());

    rw::Table* rows = m_data->appointmentTable();
    rows->open();
    auto closeRows = qScopeGuard([rows] {
        try {
            if (rows->state() != rw::Dataset::State::Browse)
                rows->cancel();
        } catch (const rw::DbError&) {
        }
        rows->close();
    });
    // A new appointment, or one typed straight into the day view, has no row yet.
    if (rows->locate(QStringLiteral("ApptID"), appt->id())) {
        rows->edit();
    } else {
        rows->append();
        rows->setValue(QStringLiteral("ApptID"), appt->id());
    }
    if (client && chosenClient() < 0) {
        // The stored client, no longer listed, kept as it was.
        rows->setValue(QStringLiteral("EmployeeID"), employee.value_or(0));
    } else if (client) {
        const int i = chosenClient();
        const QString name = m_clientCombo->itemText(i);
        appt->setDescription(name);
        rows->setValue(QStringLiteral("ClientID"), m_clientNumberCombo->itemText(i).toLongLong());
        rows->setValue(QStringLiteral("ClientName"), name.left(kClientNameSize));
        rows->setValue(QStringLiteral("EmployeeID"), employee.value_or(0));
    } else if (!m_keepClient) {
        const QString comment = m_commentEdit->text();
        appt->setDescription(comment);
        rows->setValue(QStringLiteral("ClientID"), 0);
        rows->setValue(QStringLiteral("ClientName"), comment.left(kClientNameSize));
        rows->setValue(QStringLiteral("EmployeeID"), 0);
    }
    // A client visit shown while no clients can be chosen keeps its client and its text.
    rows->post();
    closeRows.dismiss();
    rows->close();

    if (m_new) {
        for (const QString& name : std::as_const(m_newSchedules))
            appt->addScheduleName(name);
        appt->setPersistent(false);
    }
    appt->endChange();
    transaction.commit();

    if (client && !employee)
        rw::Messages::information(tr("There are no employees yet: the visit is saved, but it will not appear on "
                                     "the daily appointment lists until employees are entered."));
}

// ---- the schedule check lists --------------------------------------------------------------

ScheduleCheckDialog::ScheduleCheckDialog(const QString& objectName, const QString& caption, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setModal(true);

    m_checkList = new QListWidget(this);
    m_checkList->setObjectName(QStringLiteral("ResourcesCheckList"));
    m_checkList->setAccessibleName(tr("Schedules"));

    auto* buttons = new QDialogButtonBox(this);
    m_okButton = buttons->addButton(QDialogButtonBox::Ok);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_checkList, 1);
    layout->addWidget(buttons);
    resize(260, 320);
}

void ScheduleCheckDialog::addSchedule(const QString& name)
{
    auto* item = new QListWidgetItem(name, m_checkList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

void ScheduleCheckDialog::clearSchedules() { m_checkList->clear(); }

QStringList ScheduleCheckDialog::schedules() const
{
    QStringList names;
    for (int i = 0; i < m_checkList->count(); ++i)
        names << m_checkList->item(i)->text();
    return names;
}

QStringList ScheduleCheckDialog::ticked() const
{
    QStringList names;
    for (int i = 0; i < m_checkList->count(); ++i)
        if (m_checkList->item(i)->checkState() == Qt::Checked)
            names << m_checkList->item(i)->text();
    return names;
}

void ScheduleCheckDialog::setTicked(int row, bool ticked)
{
    if (QListWidgetItem* item = m_checkList->item(row))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void ScheduleCheckDialog::tickOnly(const QStringList& names)
{
    for (int i = 0; i < m_checkList->count(); ++i)
        setTicked(i, names.contains(m_checkList->item(i)->text()));
}

void ScheduleCheckDialog::done(int result)
{
    if (!runCloseSteps(result == QDialog::Accepted))
        return;
    QDialog::done(result);
}

namespace {
void centreOnScreen(QDialog* d)
{
    if (const QScreen* screen = d->screen())
        d->move(screen->availableGeometry().center() - d->rect().center());
}
} // namespace

VisibleSchedulesDialog::VisibleSchedulesDialog(QWidget* parent)
    : ScheduleCheckDialog(QStringLiteral("VisibleResources"), tr("Visible Resources"), parent)
{
}

void VisibleSchedulesDialog::setViews(rw::sched::DayView* days, rw::sched::GlanceView* weeks,
                                 rw::sched::GlanceView* months)
{
    m_days = days;
    m_weeks = weeks;
    m_months = months;
}

int VisibleSchedulesDialog::openDialog()
{
    runShowSteps();
    centreOnScreen(this);
    return exec();
}

// The ticks show the group view's schedules as they are, hidden ones unticked.
void VisibleSchedulesDialog::runShowSteps() { tickOnly(m_days ? m_days->compNames() : QStringList()); }

bool VisibleSchedulesDialog::runCloseSteps(bool ok)
{
    if (!ok)
        return true;
    const QStringList names = ticked();
    if (m_days)
        m_days->setCompNames(names);
    if (m_weeks)
        m_weeks->setScheduleNames(names);
    if (m_months)
        m_months->setScheduleNames(names);
    return true;
}

ShareDialog::ShareDialog(QWidget* parent) : ScheduleCheckDialog(QStringLiteral("Share"), tr("Share"), parent) {}

int ShareDialog::openFor(Appointment* appt)
{
    m_appt = appt;
    runShowSteps();
    centreOnScreen(this);
    return exec();
}

void ShareDialog::runShowSteps() { tickOnly(m_appt ? m_appt->scheduleNames() : QStringList()); }

bool ShareDialog::runCloseSteps(bool ok)
{
    if (!ok || !m_appt)
        return true;
    const QStringList names = ticked();
    rw::sched::ScheduleManager* manager = m_appt->manager();
    const rw::sched::ApptState before = m_appt->state();
    try {
        if (!names.isEmpty()) {
            m_appt->replaceScheduleNames(names);
            return true;
        }
        if (!rw::Messages::confirm(tr("You have removed this appointment from all schedules.  This will cause the "
                                      "appointment to be deleted.") +
                                       QLatin1Char('\n') + tr("Are you sure this is what you want to do?"),
                                   rw::MsgButton::No))
            return false;
        manager->discardAppointment(m_appt);
        return true;
    } catch (const rw::DbError& e) {
        // The tables are as they were; so is the appointment.
        if (m_appt)
            manager->restore(m_appt, before);
        rw::Messages::error(e.text());
        return false;
    }
}

} // namespace rw
