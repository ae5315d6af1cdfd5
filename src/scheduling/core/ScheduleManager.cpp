#include "scheduling/core/ScheduleManager.h"

#include <QScopeGuard>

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

// By date and time of day, as start() would compare, without making a date-time of each.
bool startsBefore(const Appointment* a, const Appointment* b)
{
    if (a->startDate() != b->startDate())
        return a->startDate() < b->startDate();
    if (a->startTime() != b->startTime())
        return a->startTime() < b->startTime();
    return a->id() < b->id();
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
    QSet<SchedKey> now(keys.begin(), keys.end());
    const QSet<SchedKey> before = now.isEmpty() ? m_needs.take(view) : std::exchange(m_needs[view], now);

    // What no view needs any more goes first. (No room is reserved ahead for every key or
    // loaded appointment: a block that large makes the allocator gather its free lists
    // first, which costs more than growing.)
    QList<Appointment*> candidates;
    for (const SchedKey& k : before) {
        if (now.contains(k))
            continue;
        const auto count = m_needCount.find(k);
        if (count == m_needCount.end() || --*count > 0)
            continue;
        m_needCount.erase(count);
        Schedule* s = m_schedules.take(k);
        if (!s)
            continue;
        for (Appointment* a : std::as_const(s->m_appts)) {
            a->m_shownBy.removeOne(s);
            if (a->m_shownBy.isEmpty())
                candidates.append(a);
        }
        delete s;
    }
    releaseOrphans(candidates);

    QList<SchedKey> added;
    for (const SchedKey& k : std::as_const(now))
        if (!before.contains(k) && m_needCount[k]++ == 0)
            added.append(k);
    loadMissing(added);
    emit changed();
}

void ScheduleManager::loadMissing(const QList<SchedKey>& keys)
{
    QHash<QString, QList<QDate>> missing;
    for (const SchedKey& k : keys)
        if (!m_schedules.contains(k))
            missing[k.name].append(k.date);

    // The schedules exist before their batch loads, so what it brings is connected to
    // them; a failed batch leaves them loaded, not asked for again and again. The
    // appointments already loaded are put on them from the names' index.
    QMap<std::pair<QDate, QDate>, QStringList> batches;
    for (auto it = missing.begin(); it != missing.end(); ++it) {
        QList<QDate>& dates = it.value();
        std::sort(dates.begin(), dates.end());
        QHash<QDate, Schedule*> fresh;
        for (const QDate& d : std::as_const(dates)) {
            auto* s = new Schedule(it.key(), d);
            m_schedules.insert(SchedKey{it.key(), d}, s);
            fresh.insert(d, s);
        }
        for (Appointment* a : m_byName.value(it.key())) {
            const QDate from = std::max(a->startDate(), dates.first());
            const QDate to = std::min(a->endDate(), dates.last());
            for (QDate d = from; d <= to; d = d.addDays(1))
                if (Schedule* s = fresh.value(d)) {
                    insertSorted(s->m_appts, a);
                    a->m_shownBy.append(s);
                }
        }
        for (qsizetype i = 0; i < dates.size();) {
            qsizetype j = i;
            while (j + 1 < dates.size() && dates[j].daysTo(dates[j + 1]) == 1)
                ++j;
            batches[{dates[i], dates[j]}].append(it.key());
            i = j + 1;
        }
    }
    if (!onLoadBatch)
        return;
    // One batch per run of dates for every name that lacks it. What they make starts out
    // at the time the load began, until the store sets its period.
    m_loadStartedAt = QDateTime::currentDateTime();
    for (auto it = batches.begin(); it != batches.end(); ++it) {
        QStringList& names = it.value();
        names.sort();
        Loading scope(m_loading);
        auto connect = qScopeGuard([this] { connectPending(); });
        onLoadBatch(names, it.key().first, it.key().second);
    }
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
    releaseOrphans(m_appts.values());
    // Every schedule a view needs is read again.
    loadMissing(m_needCount.keys());
    emit changed();
}

void ScheduleManager::reloadSchedules(const QStringList& names)
{
    QSet<Appointment*> stale;
    QSet<SchedKey> again;
    for (const QString& name : names)
        for (Appointment* a : m_byName.value(name)) {
            if (a->m_inChange || a->m_persistent)
                continue;
            stale.insert(a);
            // Read again wherever it shows, so that no schedule keeps its old state.
            for (const Schedule* s : std::as_const(a->m_shownBy))
                again.insert(SchedKey{s->name(), s->date()});
        }
    const QSet<QString> touched(names.cbegin(), names.cend());
    for (auto it = m_schedules.cbegin(); it != m_schedules.cend(); ++it)
        if (touched.contains(it.key().name))
            again.insert(it.key());
    if (again.isEmpty() && stale.isEmpty())
        return;
    for (const SchedKey& k : std::as_const(again)) {
        Schedule* s = m_schedules.take(k);
        if (!s)
            continue;
        for (Appointment* a : std::as_const(s->m_appts))
            a->m_shownBy.removeOne(s);
        delete s;
    }
    for (Appointment* a : std::as_const(stale))
        forget(a);
    loadMissing(QList<SchedKey>(again.cbegin(), again.cend()));
    emit changed();
}

QStringList ScheduleManager::loadedNames() const
{
    QSet<QString> names(m_byName.keyBegin(), m_byName.keyEnd());
    for (auto it = m_schedules.keyBegin(); it != m_schedules.keyEnd(); ++it)
        names.insert(it->name);
    return QStringList(names.cbegin(), names.cend());
}

void ScheduleManager::reloadAll()
{
    qDeleteAll(m_schedules);
    m_schedules.clear();
    qDeleteAll(m_appts);
    m_appts.clear();
    m_byName.clear();
    m_connectPending.clear();
    // The views let go of what they showed before anything is loaded again.
    emit changed();
    if (!m_needCount.isEmpty()) {
        loadMissing(m_needCount.keys());
        emit changed();
    }
}

std::pair<Appointment*, bool> ScheduleManager::findOrCreateAppointment(const QString& id)
{
    // One look-up of the identifier, whether it is loaded or not.
    Appointment*& slot = m_appts[id];
    if (slot)
        return {slot, false};
    auto drop = qScopeGuard([&] { m_appts.remove(id); });
    slot = new Appointment(this, id);
    drop.dismiss();
    return {slot, true};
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
    unindexNames(appt);
    if (appt->m_connectPending)
        m_connectPending.removeOne(appt);
    m_appts.remove(appt->id());
    delete appt;
}

void ScheduleManager::unindexNames(Appointment* appt)
{
    for (const QString& name : std::as_const(appt->m_indexedNames)) {
        const auto it = m_byName.find(name);
        if (it != m_byName.end()) {
            it->remove(appt);
            if (it->isEmpty())
                m_byName.erase(it);
        }
    }
    appt->m_indexedNames.clear();
}

// The names an appointment is found under follow its list.
void ScheduleManager::indexNames(Appointment* appt)
{
    if (appt->m_indexedNames == appt->m_scheduleNames)
        return;
    unindexNames(appt);
    for (const QString& name : appt->scheduleNames())
        m_byName[name].insert(appt);
    appt->m_indexedNames = appt->scheduleNames();
}

// Off every schedule that shows it, then onto each loaded schedule of its names over its
// dates, in order of start: a look-up per name and date, not a walk over every schedule.
void ScheduleManager::connectAppt(Appointment* appt)
{
    for (Schedule* s : std::as_const(appt->m_shownBy))
        s->m_appts.removeOne(appt);
    appt->m_shownBy.clear();
    indexNames(appt);
    for (const QString& name : appt->scheduleNames())
        for (QDate d = appt->startDate(); d <= appt->endDate(); d = d.addDays(1)) {
            Schedule* s = m_schedules.value(SchedKey{name, d});
            if (!s)
                continue;
            insertSorted(s->m_appts, appt);
            appt->m_shownBy.append(s);
        }
}

void ScheduleManager::connectLater(Appointment* appt)
{
    if (appt->m_connectPending)
        return;
    appt->m_connectPending = true;
    m_connectPending.append(appt);
}

// What a batch brought, connected by name: each name is found once for the batch and
// each of its schedules once, not once for every appointment on it; a schedule that
// already showed appointments has the new ones merged in order of start.
void ScheduleManager::connectPending()
{
    const QList<Appointment*> pending = std::exchange(m_connectPending, {});
    QHash<QString, QList<Appointment*>> byName;
    for (Appointment* a : pending) {
        a->m_connectPending = false;
        for (Schedule* s : std::as_const(a->m_shownBy))
            s->m_appts.removeOne(a);
        a->m_shownBy.clear();
        if (a->m_indexedNames != a->m_scheduleNames)
            unindexNames(a);
        for (const QString& name : std::as_const(a->m_scheduleNames))
            byName[name].append(a);
    }
    struct Day
    {
        Schedule* schedule;
        qsizetype before; // how many it showed before this batch
    };
    for (auto it = byName.begin(); it != byName.end(); ++it) {
        QList<Appointment*>& appts = it.value();
        std::sort(appts.begin(), appts.end(), startsBefore);
        QSet<Appointment*>& indexed = m_byName[it.key()];
        QHash<qint64, Day> days;
        for (Appointment* a : std::as_const(appts)) {
            indexed.insert(a);
            for (QDate d = a->startDate(); d <= a->endDate(); d = d.addDays(1)) {
                auto day = days.find(d.toJulianDay());
                if (day == days.end()) {
                    Schedule* s = m_schedules.value(SchedKey{it.key(), d});
                    day = days.insert(d.toJulianDay(), Day{s, s ? s->m_appts.size() : 0});
                }
                if (!day->schedule)
                    continue;
                day->schedule->m_appts.append(a);
                a->m_shownBy.append(day->schedule);
            }
        }
        for (const Day& day : std::as_const(days))
            if (day.schedule && day.before > 0) {
                QList<Appointment*>& shown = day.schedule->m_appts;
                std::inplace_merge(shown.begin(), shown.begin() + day.before, shown.end(), startsBefore);
            }
    }
    for (Appointment* a : pending)
        a->m_indexedNames = a->m_scheduleNames;
}

// Appointments that no loaded schedule shows any more are let go, once saved.
void ScheduleManager::releaseOrphans(const QList<Appointment*>& candidates)
{
    for (Appointment* a : candidates) {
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
