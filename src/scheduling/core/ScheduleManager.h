#pragma once
// The schedule manager: keeps the schedules (a schedule name on a date) that views
// need, loads those it lacks in batches (the names that lack the same run of
// consecutive dates, together), keeps the loaded appointments, connects each to every
// loaded schedule of its names over its dates, and hands every change of an
// appointment to its handlers at once, or once at the end of the appointment's change
// bracket. What no view needs any more is released.
//
// Its work follows what changes on screen, not how much is loaded: the views' needs are
// counted per schedule, so a view that moves costs only the schedules it takes up and
// lets go, and loaded appointments are found by schedule name through a hash, never by
// walking every one.
//
// The handlers (the appointment store's) are plain functions, so that an engine error
// they raise reaches the caller of the step that needed them.
#include "scheduling/core/Appointment.h"
#include "scheduling/core/Clashes.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace rw::sched {

struct SchedKey
{
    QString name;
    QDate date;
    bool operator==(const SchedKey& o) const { return name == o.name && date == o.date; }
    bool operator<(const SchedKey& o) const { return name != o.name ? name < o.name : date < o.date; }
};
inline size_t qHash(const SchedKey& k, size_t seed = 0) { return ::qHash(k.name, seed) ^ ::qHash(k.date.toJulianDay()); }

// One schedule name on one date, with the appointments it shows in order of start.
class Schedule
{
public:
    Schedule(QString name, QDate date) : m_name(std::move(name)), m_date(date) {}
    QString name() const { return m_name; }
    QDate date() const { return m_date; }
    const QList<Appointment*>& appts() const { return m_appts; }

private:
    friend class ScheduleManager;
    QString m_name;
    QDate m_date;
    QList<Appointment*> m_appts;
};

// Component name: TJvTFScheduleManager.
class ScheduleManager : public QObject
{
    Q_OBJECT
public:
    explicit ScheduleManager(QObject* parent = nullptr);
    ~ScheduleManager() override;

    // The events the appointment store answers. A batch: every appointment of these
    // schedule names that touches the run of dates from first to last.
    std::function<void(const QStringList& names, const QDate& first, const QDate& last)> onLoadBatch;
    std::function<void(Appointment* appt)> onPostAppt;
    std::function<void(Appointment* appt)> onDeleteAppt;

    // The whole set of schedules a view needs now: what is missing is loaded (one batch
    // per run of consecutive dates, for every name that lacks that run), what no view
    // needs any more is released.
    void setNeeds(const QObject* view, const QList<SchedKey>& keys);
    void releaseNeeds(const QObject* view) { setNeeds(view, {}); }
    const Schedule* schedule(const QString& name, const QDate& date) const;
    // Reads every schedule the views need again, after rows were written around the
    // manager; changes not yet saved are saved first.
    void reload();

    // Reads again the loaded schedules of these names, and every appointment shown on
    // them wherever else it shows: another desk changed their visits. Nothing is posted
    // first (what the other desk committed is what the tables hold); an appointment in a
    // change bracket or not yet saved stays as it is.
    void reloadSchedules(const QStringList& names);
    // The names of every loaded schedule and appointment.
    QStringList loadedNames() const;

    // Forgets every loaded schedule and appointment without any event, and loads again
    // what the views need: the tables under them were replaced (a restored backup).
    void reloadAll();
    bool loading() const { return m_loading > 0; }
    // Now, for a new appointment's first period: while a load goes on, the time it
    // began (the clock is read once, not once for each appointment it brings).
    QDateTime now() const { return loading() ? m_loadStartedAt : QDateTime::currentDateTime(); }

    // The loaded appointment with this identifier, or a new empty one; second: new.
    std::pair<Appointment*, bool> findOrCreateAppointment(const QString& id);
    // A new appointment with an identifier made by the rule (or the one given); an
    // identifier already loaded is refused.
    Appointment* makeAppointment(const QString& id = QString());
    Appointment* findAppt(const QString& id) const { return m_appts.value(id); }
    QList<Appointment*> appts() const { return m_appts.values(); }

    void postAppointmentIfModified(Appointment* appt);
    void postAllAppointments();
    // Tells the handlers the appointment is deleted, then takes it off every schedule.
    void discardAppointment(Appointment* appt);
    // Puts an appointment back as it was, without any event: what a failed save changed
    // in memory is undone, as the tables were.
    void restore(Appointment* appt, const ApptState& state);
    // Forgets an appointment without any event: a new one that is not to be kept.
    void dispose(Appointment* appt);

    // What the user was shown of the visits an appointment's next save would overlap; the
    // save takes it, once, to check again inside its transaction.
    void setClashesSeen(const QString& apptId, const ClashesSeen& seen) { m_clashesSeen.insert(apptId, seen); }
    std::optional<ClashesSeen> takeClashesSeen(const QString& apptId)
    {
        const auto it = m_clashesSeen.constFind(apptId);
        if (it == m_clashesSeen.cend())
            return std::nullopt;
        ClashesSeen seen = *it;
        m_clashesSeen.erase(it);
        return seen;
    }

    // The employee whose schedule each name is (PersonalUnique), as the employee lists
    // give them; names read from the link table alone have none.
    void setEmployeeNumbers(const QHash<QString, int>& numbers) { m_employeeNumbers = numbers; }
    std::optional<int> employeeNumber(const QString& schedName) const;
    // The employee a client visit on these schedules is for: the one it was made for
    // (current) while that employee's schedule still holds it, else the employee of its
    // first schedule; nullopt when neither is known.
    std::optional<int> carerFor(std::optional<int> current, const QStringList& schedNames) const;

    // The links of a schedule name were moved to another name in the tables (an
    // employee renamed): the loaded appointments follow, without any event.
    void renameSchedule(const QString& from, const QString& to);

    // The state pictures that apply to an appointment, by their place in the views'
    // picture list.
    enum StateImage { AlarmEnabled = 0, AlarmDisabled = 1, Modified = 2, Shared = 3 };
    static QList<StateImage> stateImages(const Appointment* appt);

signals:
    // Appointments or schedules changed: views draw again.
    void changed();

private:
    friend class Appointment;
    void connectAppt(Appointment* appt);
    // While a batch loads, an appointment is connected once, when the batch has ended,
    // not at every field the store sets.
    void connectLater(Appointment* appt);
    void connectPending();
    // Creates the schedules of the keys not loaded yet, puts the loaded appointments on
    // them, and loads what the tables hold for them.
    void loadMissing(const QList<SchedKey>& keys);
    void indexNames(Appointment* appt);
    void unindexNames(Appointment* appt);
    // Views hear of a change at once, but of a load only when it has ended.
    void apptChanged()
    {
        if (!loading())
            emit changed();
    }
    // Lets go of the appointments among these that no loaded schedule shows any more.
    void releaseOrphans(const QList<Appointment*>& candidates);
    void forget(Appointment* appt);

    QHash<QString, Appointment*> m_appts;
    QHash<SchedKey, Schedule*> m_schedules;
    QHash<const QObject*, QSet<SchedKey>> m_needs;
    // How many views need each schedule.
    QHash<SchedKey, int> m_needCount;
    // The loaded appointments by each of their schedule names.
    QHash<QString, QSet<Appointment*>> m_byName;
    QList<Appointment*> m_connectPending;
    QHash<QString, int> m_employeeNumbers;
    QHash<QString, ClashesSeen> m_clashesSeen;
    int m_loading = 0;
    QDateTime m_loadStartedAt;
};

} // namespace rw::sched
