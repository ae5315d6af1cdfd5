#include "scheduling/ScheduleDialogs.h"

#include "database/Database.h"
#include "database/DbError.h"
#include "database/Query.h"
#include "database/RTData.h"
#include "database/Table.h"
#include "platform/MessageService.h"
#include "scheduling/DaysView.h"
#include "scheduling/ClashQuestion.h"
#include "scheduling/GlanceViews.h"
#include "scheduling/ViewAccessibility.h"
#include "scheduling/core/ScheduleManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringListModel>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

using rw::sched::ScheduleError;
using rw::sched::TJvTFAppt;

// ---- the reminder's arrows ---------------------------------------------------------------

TUpDown::TUpDown(int min, int max, QWidget* parent) : QWidget(parent), m_min(min), m_max(max), m_position(min)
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

void TUpDown::setPosition(int position) { m_position = qBound(m_min, position, m_max); }

void TUpDown::step(int by)
{
    setPosition(m_position + by);
    emit clicked();
}

// ---- the appointment editor ----------------------------------------------------------------

TApptEdit::TApptEdit(TRTData* data, rw::sched::TJvTFScheduleManager* manager, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_data(data), m_manager(manager)
{
    setObjectName(QStringLiteral("ApptEdit"));
    setWindowTitle(tr("Appointment"));
    setModal(true);
    setSizeGripEnabled(true);

    m_needs = new rw::Query(this);
    m_needs->setObjectName(QStringLiteral("NeedsMinutesQuery"));
    m_needs->setSql(QStringLiteral("Select CustomerID, TotalMins From needs Order By CustomerID, NeedsUnique"));
    m_clients = new rw::Query(this);
    m_clients->setObjectName(QStringLiteral("ClientListQuery"));

    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    m_cbApptEdit = new QCheckBox(tr("CLIENT"), this);
    named(m_cbApptEdit, "cbApptEdit");
    m_cbApptClient = new QComboBox(this);
    named(m_cbApptClient, "cbApptClient");
    // Thousands of clients: plain string lists fill far faster than item models.
    m_cbApptClient->setModel(new QStringListModel(m_cbApptClient));
    m_cbApptClient->setEditable(true);
    m_cbApptClient->setInsertPolicy(QComboBox::NoInsert);
    m_cbApptClient->setMinimumContentsLength(24);
    // Agencies have hundreds of clients: typing any part of a name offers those that
    // hold it.
    m_cbApptClient->completer()->setFilterMode(Qt::MatchContains);
    m_cbApptClient->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    m_cbApptClient->completer()->setCompletionMode(QCompleter::PopupCompletion);
    rw::sched::announceByName(m_cbApptClient); // before naming it, which makes its interface
    m_cbApptClient->setAccessibleName(tr("Client"));
    m_lblClient = new QLabel(tr("&Client:"), this);
    named(m_lblClient, "lblClient");
    m_lblClient->setBuddy(m_cbApptClient);
    m_Edit1 = new QLineEdit(this);
    named(m_Edit1, "Edit1");
    m_lblNote = new QLabel(tr("&Comment:"), this);
    named(m_lblNote, "lblNote");
    m_lblNote->setBuddy(m_Edit1);

    auto datePicker = [this](const char* name) {
        auto* d = new QDateEdit(this);
        d->setObjectName(QString::fromLatin1(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        return d;
    };
    auto timePicker = [this](const char* name) {
        auto* t = new QTimeEdit(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return t;
    };
    m_StartDatePicker = datePicker("StartDatePicker");
    m_StartTimePicker = timePicker("StartTimePicker");
    m_EndDatePicker = datePicker("EndDatePicker");
    m_EndTimePicker = timePicker("EndTimePicker");
    auto* startLabel = new QLabel(tr("Start &Time:"), this);
    startLabel->setBuddy(m_StartDatePicker);
    auto* endLabel = new QLabel(tr("&End Time:"), this);
    endLabel->setBuddy(m_EndDatePicker);
    m_StartDatePicker->setAccessibleName(tr("Start date"));
    m_StartTimePicker->setAccessibleName(tr("Start time"));
    m_EndDatePicker->setAccessibleName(tr("End date"));
    m_EndTimePicker->setAccessibleName(tr("End time"));

    m_btnAdjustTime = new QPushButton(tr("&Adjust"), this);
    named(m_btnAdjustTime, "btnAdjustTime");
    m_btnAdjustTime->setToolTip(tr("adjust the end time to include client needs time"));
    m_btnAdjustTime->setAccessibleName(m_btnAdjustTime->toolTip());
    m_btnAdjustTime->setAutoDefault(false);

    m_AlarmEnabledCheck = new QCheckBox(tr("&Reminder:"), this);
    named(m_AlarmEnabledCheck, "AlarmEnabledCheck");
    m_AlarmAdvanceEdit = new QLineEdit(QStringLiteral("0"), this);
    named(m_AlarmAdvanceEdit, "AlarmAdvanceEdit");
    m_AlarmAdvanceEdit->setReadOnly(true);
    m_AlarmAdvanceEdit->setMaximumWidth(40);
    m_AlarmAdvanceEdit->setAlignment(Qt::AlignRight);
    m_AlarmAdvanceEdit->setAccessibleName(tr("Reminder minutes before"));
    m_AlarmAdvanceEdit->installEventFilter(this);
    m_UpDown1 = new TUpDown(0, 60, this);
    named(m_UpDown1, "UpDown1");
    auto* minutesLabel = new QLabel(tr("minutes before"), this);

    m_OKButton = new QPushButton(tr("OK"), this);
    named(m_OKButton, "OKButton");
    m_OKButton->setDefault(true);
    m_CancelButton = new QPushButton(tr("Cancel"), this);
    named(m_CancelButton, "CancelButton");
    m_CancelButton->setAutoDefault(false);

    m_cbApptClientNum = new QComboBox(this);
    named(m_cbApptClientNum, "cbApptClientNum");
    m_cbApptClientMins = new QComboBox(this);
    named(m_cbApptClientMins, "cbApptClientMins");
    for (QComboBox* list : {m_cbApptClientNum, m_cbApptClientMins})
        list->setModel(new QStringListModel(list));
    m_cbNoCustomers = new QCheckBox(this);
    named(m_cbNoCustomers, "cbNoCustomers");
    for (QWidget* hidden : std::initializer_list<QWidget*>{m_cbApptClientNum, m_cbApptClientMins, m_cbNoCustomers})
        hidden->hide();

    auto* grid = new QGridLayout;
    grid->addWidget(m_cbApptEdit, 0, 1);
    grid->addWidget(m_lblClient, 1, 0);
    grid->addWidget(m_lblNote, 1, 0);
    auto* who = new QHBoxLayout;
    who->addWidget(m_cbApptClient, 1);
    who->addWidget(m_Edit1, 1);
    grid->addLayout(who, 1, 1, 1, 3);
    grid->addWidget(startLabel, 2, 0);
    grid->addWidget(m_StartDatePicker, 2, 1);
    grid->addWidget(m_StartTimePicker, 2, 2);
    grid->addWidget(endLabel, 3, 0);
    grid->addWidget(m_EndDatePicker, 3, 1);
    grid->addWidget(m_EndTimePicker, 3, 2);
    grid->addWidget(m_btnAdjustTime, 3, 3);
    grid->addWidget(m_AlarmEnabledCheck, 4, 0);
    auto* reminder = new QHBoxLayout;
    reminder->addWidget(m_AlarmAdvanceEdit);
    reminder->addWidget(m_UpDown1);
    reminder->addWidget(minutesLabel);
    reminder->addStretch(1);
    grid->addLayout(reminder, 4, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_OKButton);
    buttons->addWidget(m_CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // What the user does runs the handlers; what the show steps set does not.
    connect(m_cbApptEdit, &QCheckBox::clicked, this, &TApptEdit::cbApptEditChange);
    connect(m_UpDown1, &TUpDown::clicked, this, &TApptEdit::UpDown1Click);
    connect(m_btnAdjustTime, &QPushButton::clicked, this, &TApptEdit::btnAdjustTimeClick);
    connect(m_OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TApptEdit::~TApptEdit()
{
    // A new appointment still open when the program ends is not kept.
    if (m_appt && m_new && m_manager)
        m_manager->dispose(m_appt);
}

void TApptEdit::setScheduleView(rw::sched::TJvTFDays* days) { m_days = days; }

QString TApptEdit::dataFolder() const { return m_data->TableAppoint()->databaseName(); }

bool TApptEdit::prepareFor(TJvTFAppt* appt)
{
    m_appt = appt;
    m_new = false;
    if (FormShow())
        return true;
    m_appt = nullptr;
    return false;
}

int TApptEdit::openFor(TJvTFAppt* appt)
{
    if (!prepareFor(appt))
        return QDialog::Rejected;
    if (QWidget* owner = parentWidget()) {
        adjustSize();
        move(owner->window()->geometry().center() - rect().center());
    }
    return exec();
}

bool TApptEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The arrow keys in the number box work its arrows.
    if (watched == m_AlarmAdvanceEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            m_UpDown1->step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TApptEdit::showClientMode(bool client)
{
    m_lblClient->setVisible(client);
    m_cbApptClient->setVisible(client);
    m_lblNote->setVisible(!client);
    m_Edit1->setVisible(!client);
    m_btnAdjustTime->setEnabled(client && !m_cbNoCustomers->isChecked());
}

void TApptEdit::setEntries(QComboBox* list, const QStringList& entries)
{
    static_cast<QStringListModel*>(list->model())->setStringList(entries);
}

// The clients in the customer table's order, each with its number and its assessed
// minutes. Only the three fields the lists need are read, in the table's own order, and
// the needs in one pass beside them; the table is left on its last client, as a walk
// through it would leave it, without moving its needs page along the way.
void TApptEdit::fillClients()
{
    rw::Table* customers = m_data->TableCustomer();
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
    setEntries(m_cbApptClient, names);
    setEntries(m_cbApptClientNum, numbers);
    setEntries(m_cbApptClientMins, mins);
}

bool TApptEdit::FormShow()
{
    {
        const QSignalBlocker quiet(m_cbApptEdit);
        m_cbApptEdit->setEnabled(true);
        m_cbApptEdit->setChecked(true);
    }
    m_cbNoCustomers->setChecked(false);
    m_keepClient = false;
    for (QComboBox* list : {m_cbApptClient, m_cbApptClientNum, m_cbApptClientMins})
        setEntries(list, {});
    showClientMode(true);
    try {
        fillClients();
    } catch (const rw::DbError& e) {
        rw::Messages::error(e.text());
        return false;
    }
    if (m_cbApptClient->count() == 0) {
        m_cbApptClient->addItem(tr("NO CLIENT DETAILS"));
        m_cbApptClientNum->addItem(QStringLiteral("0"));
        m_cbApptClientMins->addItem(QStringLiteral("0"));
        m_cbNoCustomers->setChecked(true);
        m_cbApptEdit->setChecked(false);
        m_cbApptEdit->setEnabled(false);
        showClientMode(false);
    }
    m_cbApptClient->setCurrentIndex(0);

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
bool TApptEdit::setUpNew()
{
    const QDateTime now = m_now();
    QDate startDate = now.date(), endDate = startDate;
    QTime startTime, endTime;
    QStringList schedules;
    using Days = rw::sched::TJvTFDays;
    if (m_days && m_days->HasSelection()) {
        startDate = m_days->colSchedDate(m_days->SelStartCol());
        endDate = m_days->colSchedDate(m_days->SelEndCol());
        startTime = m_days->RowStartTime(m_days->SelStartRow());
        endTime = m_days->RowEndTime(m_days->SelEndRow());
        for (int c = m_days->SelStartCol(); c <= m_days->SelEndCol(); ++c)
            if (!schedules.contains(m_days->colSchedName(c)))
                schedules << m_days->colSchedName(c);
    } else if (m_days && m_days->ActiveTemplate() == Days::Template::agtLinear && !m_days->LinearName().isEmpty()) {
        startDate = endDate = m_days->LinearStartDate();
        schedules << m_days->LinearName();
        startTime = QTime(now.time().hour(), now.time().minute(), now.time().second());
        endTime = startTime.addSecs(m_days->Granularity() * 60);
        // Late in the evening the row's time would pass midnight: the visit ends with the day.
        if (endTime <= startTime)
            endTime = QTime(23, 59, 59);
    }
    if (schedules.isEmpty()) {
        rw::Messages::information(tr("Please select the cells of the new appointment's time and schedule."));
        return false;
    }
    TJvTFAppt* appt = nullptr;
    try {
        appt = m_manager->MakeAppt();
        appt->setPersistent(true);
        appt->BeginChange();
        appt->SetPeriod(startDate, startTime, endDate, endTime);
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

void TApptEdit::showAppointment()
{
    m_StartDatePicker->setDate(m_appt->StartDate());
    m_StartTimePicker->setTime(m_appt->StartTime());
    m_EndDatePicker->setDate(m_appt->EndDate());
    m_EndTimePicker->setTime(m_appt->EndTime());
    m_AlarmEnabledCheck->setChecked(m_appt->AlarmEnabled());
    m_AlarmAdvanceEdit->setText(QString::number(m_appt->AlarmAdvance()));
    m_UpDown1->setPosition(m_appt->AlarmAdvance());

    // Whether it is a client visit is told by its "appointment.DB" row; a new appointment
    // has none yet.
    m_storedClient.reset();
    m_shownClient = -1;
    if (!m_new) {
        rw::Table* rows = m_data->TableAppoint();
        try {
            rows->open();
            auto closeRows = qScopeGuard([rows] { rows->close(); });
            rows->first();
            if (rows->locate(QStringLiteral("ApptID"), m_appt->ID()) &&
                rows->field(QStringLiteral("ClientID")).asLargeInt() != 0)
                m_storedClient = StoredClient{rows->field(QStringLiteral("ClientID")).asLargeInt(),
                                              rows->field(QStringLiteral("ClientName")).asString(),
                                              rows->field(QStringLiteral("EmployeeID")).asInteger()};
        } catch (const rw::DbError& e) {
            rw::Messages::error(e.text());
        }
    }
    const bool noCustomers = m_cbNoCustomers->isChecked();
    const QSignalBlocker quiet(m_cbApptEdit);
    if (m_storedClient) {
        m_Edit1->clear();
        // The visit's own client, by its number: its text may have been changed in the day
        // view, or the client renamed since. A client no longer listed shows by the name
        // stored, and is kept unless another is chosen.
        m_shownClient = noCustomers ? -1 : m_cbApptClientNum->findText(QString::number(m_storedClient->id));
        if (m_shownClient >= 0) {
            m_cbApptClient->setCurrentIndex(m_shownClient);
        } else if (!noCustomers) {
            m_cbApptClient->setCurrentIndex(-1);
            m_cbApptClient->setEditText(m_storedClient->name);
        }
        m_cbApptEdit->setChecked(!noCustomers);
        m_cbApptEdit->setEnabled(!noCustomers);
        m_keepClient = noCustomers;
        showClientMode(true);
    } else {
        m_cbApptEdit->setChecked(false);
        m_cbApptEdit->setEnabled(!noCustomers);
        showClientMode(false);
        m_Edit1->setText(m_appt->Description());
    }
}

void TApptEdit::cbApptEditChange()
{
    const bool client = m_cbApptEdit->isChecked();
    m_keepClient = false;
    showClientMode(client);
    if (client)
        m_cbApptClient->setFocus();
    else
        m_Edit1->setFocus();
}

void TApptEdit::UpDown1Click() { m_AlarmAdvanceEdit->setText(QString::number(m_UpDown1->Position())); }

// A client visit whose client is no longer listed, its name left as shown.
bool TApptEdit::keepingStoredClient() const
{
    return m_storedClient && m_shownClient < 0 && m_cbApptClient->currentIndex() < 0 &&
           m_cbApptClient->currentText() == m_storedClient->name;
}

int TApptEdit::chosenClient() const
{
    // The entry picked from the list, unless its text was typed over since.
    const int current = m_cbApptClient->currentIndex();
    const QString text = m_cbApptClient->currentText();
    if (current >= 0 && m_cbApptClient->itemText(current) == text)
        return current;
    return m_cbApptClient->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void TApptEdit::btnAdjustTimeClick()
{
    if (m_cbNoCustomers->isChecked())
        return;
    const int client = chosenClient();
    if (client < 0)
        return;
    bool ok = false;
    int minutes = m_cbApptClientMins->itemText(client).toInt(&ok);
    if (!ok || minutes <= 0)
        return;
    if (minutes >= 24 * 60) {
        rw::Messages::error(tr("This client's needs come to %1 minutes, a day or more: the end time cannot be set "
                               "from them.")
                                .arg(minutes));
        return;
    }
    // Only the time of day moves; past midnight it is early morning on the same end date.
    m_EndTimePicker->setTime(m_StartTimePicker->time().addSecs(minutes * 60));
}

void TApptEdit::done(int result)
{
    if (!FormClose(result == QDialog::Accepted))
        return;
    QDialog::done(result);
}

bool TApptEdit::FormClose(bool ok)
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
    if (m_cbApptEdit->isChecked() && chosenClient() < 0 && !keepingStoredClient()) {
        rw::Messages::information(tr("Please pick a client from the list."));
        m_cbApptClient->setFocus();
        return false;
    }
    try {
        if (!clashesAccepted())
            return false;
    } catch (const rw::DbError& e) {
        rw::Messages::error(e.text());
        return false;
    }
    const rw::sched::ApptState before = m_appt->state();
    try {
        save();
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
    m_appt = nullptr;
    m_new = false;
    m_newSchedules.clear();
    return true;
}

// A visit that would overlap another on one of its schedules is saved only when the user
// says so.
bool TApptEdit::clashesAccepted()
{
    const QDateTime start(m_StartDatePicker->date(), m_StartTimePicker->time());
    QTime endTime = m_EndTimePicker->time();
    if (endTime <= QTime(0, 0, 0, 999))
        endTime = QTime(23, 59, 59); // as the period takes it
    const QDateTime end(m_EndDatePicker->date(), endTime);
    return rw::sched::clashesAccepted(dataFolder(), m_new ? m_newSchedules : m_appt->ScheduleNames(), start, end,
                                      m_appt->ID());
}

// The period and reminder, the "appointment.DB" row and the appointment's own rows, in
// one transaction: a visit is never left with a client but on no schedule, nor on a
// schedule with its client lost.
void TApptEdit::save()
{
    TJvTFAppt* appt = m_appt;
    const bool client = m_cbApptEdit->isChecked();
    // The employee of the schedule the visit is made on; an existing one keeps the
    // employee it was made for while that employee's schedule still holds it.
    std::optional<int> employee;
    if (client) {
        const QStringList schedules = m_new ? m_newSchedules : appt->ScheduleNames();
        employee = m_manager->carerFor(m_storedClient ? std::optional<int>(m_storedClient->employee) : std::nullopt,
                                       schedules);
    }

    appt->BeginChange();
    rw::Transaction transaction(dataFolder());
    appt->SetPeriod(m_StartDatePicker->date(), m_StartTimePicker->time(), m_EndDatePicker->date(),
                    m_EndTimePicker->time());
    appt->setAlarmEnabled(m_AlarmEnabledCheck->isChecked());
    appt->setAlarmAdvance(m_AlarmAdvanceEdit->text().toInt());

    rw::Table* rows = m_data->TableAppoint();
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
    if (rows->locate(QStringLiteral("ApptID"), appt->ID())) {
        rows->edit();
    } else {
        rows->append();
        rows->setValue(QStringLiteral("ApptID"), appt->ID());
    }
    if (client && chosenClient() < 0) {
        // The stored client, no longer listed, kept as it was.
        rows->setValue(QStringLiteral("EmployeeID"), employee.value_or(0));
    } else if (client) {
        const int i = chosenClient();
        const QString name = m_cbApptClient->itemText(i);
        appt->setDescription(name);
        rows->setValue(QStringLiteral("ClientID"), m_cbApptClientNum->itemText(i).toLongLong());
        rows->setValue(QStringLiteral("ClientName"), name.left(kClientNameSize));
        rows->setValue(QStringLiteral("EmployeeID"), employee.value_or(0));
    } else if (!m_keepClient) {
        const QString comment = m_Edit1->text();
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
            appt->AddScheduleName(name);
        appt->setPersistent(false);
    }
    appt->EndChange();
    transaction.commit();

    if (client && !employee)
        rw::Messages::information(tr("There are no employees yet: the visit is saved, but it will not appear on "
                                     "the daily appointment lists until employees are entered."));
}

// ---- the schedule check lists --------------------------------------------------------------

TScheduleCheckDialog::TScheduleCheckDialog(const QString& objectName, const QString& caption, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setModal(true);

    m_ResourcesCheckList = new QListWidget(this);
    m_ResourcesCheckList->setObjectName(QStringLiteral("ResourcesCheckList"));
    m_ResourcesCheckList->setAccessibleName(tr("Schedules"));

    auto* buttons = new QDialogButtonBox(this);
    m_OKButton = buttons->addButton(QDialogButtonBox::Ok);
    m_OKButton->setObjectName(QStringLiteral("OKButton"));
    m_CancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    m_CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ResourcesCheckList, 1);
    layout->addWidget(buttons);
    resize(260, 320);
}

void TScheduleCheckDialog::addSchedule(const QString& name)
{
    auto* item = new QListWidgetItem(name, m_ResourcesCheckList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

void TScheduleCheckDialog::clearSchedules() { m_ResourcesCheckList->clear(); }

QStringList TScheduleCheckDialog::schedules() const
{
    QStringList names;
    for (int i = 0; i < m_ResourcesCheckList->count(); ++i)
        names << m_ResourcesCheckList->item(i)->text();
    return names;
}

QStringList TScheduleCheckDialog::ticked() const
{
    QStringList names;
    for (int i = 0; i < m_ResourcesCheckList->count(); ++i)
        if (m_ResourcesCheckList->item(i)->checkState() == Qt::Checked)
            names << m_ResourcesCheckList->item(i)->text();
    return names;
}

void TScheduleCheckDialog::setTicked(int row, bool ticked)
{
    if (QListWidgetItem* item = m_ResourcesCheckList->item(row))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TScheduleCheckDialog::tickOnly(const QStringList& names)
{
    for (int i = 0; i < m_ResourcesCheckList->count(); ++i)
        setTicked(i, names.contains(m_ResourcesCheckList->item(i)->text()));
}

void TScheduleCheckDialog::done(int result)
{
    if (!FormClose(result == QDialog::Accepted))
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

TVisibleResources::TVisibleResources(QWidget* parent)
    : TScheduleCheckDialog(QStringLiteral("VisibleResources"), tr("Visible Resources"), parent)
{
}

void TVisibleResources::setViews(rw::sched::TJvTFDays* days, rw::sched::TJvTFGlance* weeks,
                                 rw::sched::TJvTFGlance* months)
{
    m_days = days;
    m_weeks = weeks;
    m_months = months;
}

int TVisibleResources::openDialog()
{
    FormShow();
    centreOnScreen(this);
    return exec();
}

// The ticks show the group view's schedules as they are, hidden ones unticked.
void TVisibleResources::FormShow() { tickOnly(m_days ? m_days->CompNames() : QStringList()); }

bool TVisibleResources::FormClose(bool ok)
{
    if (!ok)
        return true;
    const QStringList names = ticked();
    if (m_days)
        m_days->setCompNames(names);
    if (m_weeks)
        m_weeks->setSchedNames(names);
    if (m_months)
        m_months->setSchedNames(names);
    return true;
}

TShare::TShare(QWidget* parent) : TScheduleCheckDialog(QStringLiteral("Share"), tr("Share"), parent) {}

int TShare::openFor(TJvTFAppt* appt)
{
    m_appt = appt;
    FormShow();
    centreOnScreen(this);
    return exec();
}

void TShare::FormShow() { tickOnly(m_appt ? m_appt->ScheduleNames() : QStringList()); }

bool TShare::FormClose(bool ok)
{
    if (!ok || !m_appt)
        return true;
    const QStringList names = ticked();
    rw::sched::TJvTFScheduleManager* manager = m_appt->manager();
    const rw::sched::ApptState before = m_appt->state();
    try {
        if (!names.isEmpty()) {
            m_appt->ReplaceScheduleNames(names);
            return true;
        }
        if (!rw::Messages::confirm(tr("You have removed this appointment from all schedules.  This will cause the "
                                      "appointment to be deleted.") +
                                       QLatin1Char('\n') + tr("Are you sure this is what you want to do?"),
                                   rw::MsgButton::No))
            return false;
        manager->DiscardAppt(m_appt);
        return true;
    } catch (const rw::DbError& e) {
        // The tables are as they were; so is the appointment.
        if (m_appt)
            manager->restore(m_appt, before);
        rw::Messages::error(e.text());
        return false;
    }
}
