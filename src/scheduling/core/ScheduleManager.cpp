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

bool shows(const TJvTFAppt* a, const SchedKey& k)
{
    return a->ScheduleNames().contains(k.name) && k.date >= a->StartDate() && k.date <= a->EndDate();
}

bool startsBefore(const TJvTFAppt* a, const TJvTFAppt* b)
{
    return a->start() != b->start() ? a->start() < b->start() : a->ID() < b->ID();
}

void insertSorted(QList<TJvTFAppt*>& appts, TJvTFAppt* a)
{
    appts.insert(std::upper_bound(appts.begin(), appts.end(), a, startsBefore), a);
}
} // namespace

TJvTFScheduleManager::TJvTFScheduleManager(QObject* parent) : QObject(parent) {}

TJvTFScheduleManager::~TJvTFScheduleManager()
{
    qDeleteAll(m_schedules);
    qDeleteAll(m_appts);
}

const TJvTFSched* TJvTFScheduleManager::schedule(const QString& name, const QDate& date) const
{
    return m_schedules.value(SchedKey{name, date});
}

void TJvTFScheduleManager::setNeeds(const QObject* view, const QList<SchedKey>& keys)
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
        for (TJvTFAppt* a : std::as_const(it.value()->m_appts))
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
                auto* s = new TJvTFSched(key.name, key.date);
                for (TJvTFAppt* a : std::as_const(m_appts))
                    if (shows(a, key)) {
                        insertSorted(s->m_appts, a);
                        a->m_shownBy.append(s);
                    }
                m_schedules.insert(key, s);
            }
            if (OnLoadBatch) {
                Loading scope(m_loading);
                OnLoadBatch(it.key(), dates[i], dates[j]);
            }
            i = j + 1;
        }
    }
    emit changed();
}

void TJvTFScheduleManager::reload()
{
    PostAllAppts();
    for (TJvTFSched* s : std::as_const(m_schedules)) {
        for (TJvTFAppt* a : std::as_const(s->m_appts))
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

void TJvTFScheduleManager::reloadAll()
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

std::pair<TJvTFAppt*, bool> TJvTFScheduleManager::FindOrCreateAppt(const QString& id)
{
    if (TJvTFAppt* a = m_appts.value(id))
        return {a, false};
    auto* a = new TJvTFAppt(this, id);
    m_appts.insert(id, a);
    return {a, true};
}

TJvTFAppt* TJvTFScheduleManager::MakeAppt(const QString& id)
{
    const QString key = id.isEmpty() ? makeApptId() : id;
    if (m_appts.contains(key))
        throw ScheduleError(QStringLiteral("Could not create new appointment. Appointment with given ID already exists"));
    return FindOrCreateAppt(key).first;
}

void TJvTFScheduleManager::PostApptIfModified(TJvTFAppt* appt)
{
    appt->m_inChange = false;
    if (!appt->m_modified)
        return;
    // A failed post leaves the mark, so that a later post tries again.
    if (OnPostAppt)
        OnPostAppt(appt);
    appt->m_modified = false;
    emit changed();
}

void TJvTFScheduleManager::PostAllAppts()
{
    for (TJvTFAppt* a : m_appts.values())
        PostApptIfModified(a);
}

void TJvTFScheduleManager::DiscardAppt(TJvTFAppt* appt)
{
    if (OnDeleteAppt)
        OnDeleteAppt(appt);
    appt->m_scheduleNames.clear();
    appt->m_modified = false;
    appt->m_inChange = false;
    connectAppt(appt);
    if (!appt->m_persistent)
        forget(appt);
    emit changed();
}

void TJvTFScheduleManager::restore(TJvTFAppt* appt, const ApptState& state)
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

void TJvTFScheduleManager::dispose(TJvTFAppt* appt)
{
    appt->m_scheduleNames.clear();
    connectAppt(appt);
    forget(appt);
    emit changed();
}

void TJvTFScheduleManager::forget(TJvTFAppt* appt)
{
    m_appts.remove(appt->ID());
    delete appt;
}

// Off every schedule that shows it, then onto each loaded schedule of its names over its
// dates, in order of start: a look-up per name and date, not a walk over every schedule.
void TJvTFScheduleManager::connectAppt(TJvTFAppt* appt)
{
    for (TJvTFSched* s : std::as_const(appt->m_shownBy))
        s->m_appts.removeOne(appt);
    appt->m_shownBy.clear();
    for (const QString& name : appt->ScheduleNames())
        for (QDate d = appt->StartDate(); d <= appt->EndDate(); d = d.addDays(1)) {
            TJvTFSched* s = m_schedules.value(SchedKey{name, d});
            if (!s)
                continue;
            insertSorted(s->m_appts, appt);
            appt->m_shownBy.append(s);
        }
}

// Appointments that no loaded schedule shows any more are let go, once saved.
void TJvTFScheduleManager::releaseOrphans()
{
    for (TJvTFAppt* a : m_appts.values()) {
        if (!a->m_shownBy.isEmpty() || a->m_persistent)
            continue;
        PostApptIfModified(a);
        forget(a);
    }
}

std::optional<int> TJvTFScheduleManager::employeeNumber(const QString& schedName) const
{
    const auto it = m_employeeNumbers.constFind(schedName);
    return it == m_employeeNumbers.cend() ? std::nullopt : std::optional<int>(*it);
}

std::optional<int> TJvTFScheduleManager::carerFor(std::optional<int> current, const QStringList& schedNames) const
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

void TJvTFScheduleManager::renameSchedule(const QString& from, const QString& to)
{
    if (from == to)
        return;
    for (TJvTFAppt* a : std::as_const(m_appts)) {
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

QList<TJvTFScheduleManager::StateImage> TJvTFScheduleManager::StateImageMap(const TJvTFAppt* appt)
{
    QList<StateImage> pics{appt->AlarmEnabled() ? AlarmEnabled : AlarmDisabled};
    if (appt->Modified())
        pics << Modified;
    if (appt->IsShared())
        pics << Shared;
    return pics;
}

} // namespace rw::sched
