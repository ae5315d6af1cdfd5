#include "scheduling/core/ScheduleManager.h"

#include <algorithm>

namespace rw::sched {

namespace {
// Raises the loading state for a scope, also when a handler fails.
class Loading
{
public:
    explicit Loading(int& counter) : m_counter(counter) { ++m_counter; }
    ~Loading() { --m_counter; }
    Loading(const Loading&) = delete;
    Loading& operator=(const Loading&) = delete;

private:
    int& m_counter;
};

bool shows(const Appointment* a, const SchedKey& k)
{
    return a->scheduleNames().contains(k.name) && k.date >= a->startDate() && k.date <= a->endDate();
}

bool startsBefore(const Appointment* a, const Appointment* b)
{
    return a->start() != b->start() ? a->start() < b->start() : a->id() < b->id();
}

void insertSorted(QList<Appointment*>& appts, Appointment* a)
{
    appts.insert(std::upper_bound(appts.begin(), appts.end(), a, startsBefore), a);
}
} // namespace

ScheduleManager::ScheduleManager(QObject* parent) : QObject(parent) {}

ScheduleManager::~ScheduleManager()
{
    qDeleteAll(m_schedules);
    qDeleteAll(m_appts);
}

const Schedule* ScheduleManager::schedule(const QString& name, const QDate& date) const
{
    return m_schedules.value(SchedKey{name, date});
}

void ScheduleManager::setNeeds(const QObject* view, const QList<SchedKey>& keys)
{
    if (keys.isEmpty())
        m_needs.remove(view);
    else
        m_needs[view] = QSet<SchedKey>(keys.begin(), keys.end());
    QSet<SchedKey> needed;
    for (const QSet<SchedKey>& n : std::as_const(m_needs))
        needed.unite(n);

    // What no view needs any more goes first.
    bool released = false;
    for (auto it = m_schedules.begin(); it != m_schedules.end();) {
        if (needed.contains(it.key())) {
            ++it;
            continue;
        }
        for (Appointment* a : std::as_const(it.value()->m_appts))
            a->m_shownBy.removeOne(it.value());
        delete it.value();
        it = m_schedules.erase(it);
        released = true;
    }
    if (released)
        releaseOrphans();

    // Then each run of consecutive dates of one name that is not loaded, as one batch.
    QMap<QString, QList<QDate>> missing;
    for (const SchedKey& k : std::as_const(needed))
        if (!m_schedules.contains(k))
            missing[k.name].append(k.date);
    for (auto it = missing.begin(); it != missing.end(); ++it) {
        QList<QDate>& dates = it.value();
        std::sort(dates.begin(), dates.end());
        for (qsizetype i = 0; i < dates.size();) {
            qsizetype j = i;
            while (j + 1 < dates.size() && dates[j].daysTo(dates[j + 1]) == 1)
                ++j;
            // The schedules exist before their batch loads, so what it brings is connected
            // to them; a failed batch leaves them loaded, not asked for again and again.
            for (qsizetype d = i; d <= j; ++d) {
                const SchedKey key{it.key(), dates[d]};
                auto* s = new Schedule(key.name, key.date);
                for (Appointment* a : std::as_const(m_appts))
                    if (shows(a, key)) {
                        insertSorted(s->m_appts, a);
                        a->m_shownBy.append(s);
                    }
                m_schedules.insert(key, s);
            }
            if (onLoadBatch) {
                Loading scope(m_loading);
                onLoadBatch(it.key(), dates[i], dates[j]);
            }
            i = j + 1;
        }
    }
    emit changed();
}

void ScheduleManager::reload()
{
    postAllAppointments();
    for (Schedule* s : std::as_const(m_schedules)) {
        for (Appointment* a : std::as_const(s->m_appts))
            a->m_shownBy.removeOne(s);
        delete s;
    }
    m_schedules.clear();
    releaseOrphans();
    if (m_needs.isEmpty()) {
        emit changed();
        return;
    }
    // Asking again for one view's needs loads what every view needs.
    const auto first = m_needs.cbegin();
    setNeeds(first.key(), QList<SchedKey>(first.value().cbegin(), first.value().cend()));
}

void ScheduleManager::reloadAll()
{
    qDeleteAll(m_schedules);
    m_schedules.clear();
    qDeleteAll(m_appts);
    m_appts.clear();
    // The views let go of what they showed before anything is loaded again.
    emit changed();
    if (!m_needs.isEmpty()) {
        const auto first = m_needs.constBegin();
        setNeeds(first.key(), first.value().values());
    }
}

std::pair<Appointment*, bool> ScheduleManager::findOrCreateAppointment(const QString& id)
{
    if (Appointment* a = m_appts.value(id))
        return {a, false};
    auto* a = new Appointment(this, id);
    m_appts.insert(id, a);
    return {a, true};
}

Appointment* ScheduleManager::makeAppointment(const QString& id)
{
    const QString key = id.isEmpty() ? makeApptId() : id;
    if (m_appts.contains(key))
        throw ScheduleError(QStringLiteral("Could not create new appointment. Appointment with given ID already exists"));
    return findOrCreateAppointment(key).first;
}

void ScheduleManager::postAppointmentIfModified(Appointment* appt)
{
    appt->m_inChange = false;
    if (!appt->m_modified)
        return;
    // A failed post leaves the mark, so that a later post tries again.
    if (onPostAppt)
        onPostAppt(appt);
    appt->m_modified = false;
    emit changed();
}

void ScheduleManager::postAllAppointments()
{
    for (Appointment* a : m_appts.values())
        postAppointmentIfModified(a);
}

void ScheduleManager::discardAppointment(Appointment* appt)
{
    if (onDeleteAppt)
        onDeleteAppt(appt);
    appt->m_scheduleNames.clear();
    appt->m_modified = false;
    appt->m_inChange = false;
    connectAppt(appt);
    if (!appt->m_persistent)
        forget(appt);
    emit changed();
}

void ScheduleManager::restore(Appointment* appt, const ApptState& state)
{
    appt->m_startDate = state.startDate;
    appt->m_startTime = state.startTime;
    appt->m_endDate = state.endDate;
    appt->m_endTime = state.endTime;
    appt->m_description = state.description;
    appt->m_alarmEnabled = state.alarmEnabled;
    appt->m_alarmAdvance = state.alarmAdvance;
    appt->m_scheduleNames = state.scheduleNames;
    appt->m_persistent = state.persistent;
    appt->m_modified = state.modified;
    appt->m_inChange = state.inChange;
    connectAppt(appt);
    emit changed();
}

void ScheduleManager::dispose(Appointment* appt)
{
    appt->m_scheduleNames.clear();
    connectAppt(appt);
    forget(appt);
    emit changed();
}

void ScheduleManager::forget(Appointment* appt)
{
    m_appts.remove(appt->id());
    delete appt;
}

// Off every schedule that shows it, then onto each loaded schedule of its names over its
// dates, in order of start: a look-up per name and date, not a walk over every schedule.
void ScheduleManager::connectAppt(Appointment* appt)
{
    for (Schedule* s : std::as_const(appt->m_shownBy))
        s->m_appts.removeOne(appt);
    appt->m_shownBy.clear();
    for (const QString& name : appt->scheduleNames())
        for (QDate d = appt->startDate(); d <= appt->endDate(); d = d.addDays(1)) {
            Schedule* s = m_schedules.value(SchedKey{name, d});
            if (!s)
                continue;
            insertSorted(s->m_appts, appt);
            appt->m_shownBy.append(s);
        }
}

// Appointments that no loaded schedule shows any more are let go, once saved.
void ScheduleManager::releaseOrphans()
{
    for (Appointment* a : m_appts.values()) {
        if (!a->m_shownBy.isEmpty() || a->m_persistent)
            continue;
        postAppointmentIfModified(a);
        forget(a);
    }
}

std::optional<int> ScheduleManager::employeeNumber(const QString& schedName) const
{
    const auto it = m_employeeNumbers.constFind(schedName);
    return it == m_employeeNumbers.cend() ? std::nullopt : std::optional<int>(*it);
}

std::optional<int> ScheduleManager::carerFor(std::optional<int> current, const QStringList& schedNames) const
{
    if (current && *current != 0)
        for (const QString& name : schedNames)
            if (employeeNumber(name) == current)
                return current;
    for (const QString& name : schedNames)
        if (const std::optional<int> n = employeeNumber(name))
            return n;
    return std::nullopt;
}

void ScheduleManager::renameSchedule(const QString& from, const QString& to)
{
    if (from == to)
        return;
    for (Appointment* a : std::as_const(m_appts)) {
        const qsizetype at = a->m_scheduleNames.indexOf(from);
        if (at < 0)
            continue;
        if (a->m_scheduleNames.contains(to))
            a->m_scheduleNames.removeAt(at);
        else
            a->m_scheduleNames[at] = to;
        connectAppt(a);
    }
    if (m_employeeNumbers.contains(from))
        m_employeeNumbers.insert(to, m_employeeNumbers.take(from));
    emit changed();
}

QList<ScheduleManager::StateImage> ScheduleManager::stateImages(const Appointment* appt)
{
    QList<StateImage> pics{appt->alarmEnabled() ? AlarmEnabled : AlarmDisabled};
    if (appt->modified())
        pics << Modified;
    if (appt->isShared())
        pics << Shared;
    return pics;
}

} // namespace rw::sched
