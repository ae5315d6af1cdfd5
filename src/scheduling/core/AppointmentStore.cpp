#include "scheduling/core/AppointmentStore.h"

#include "database/Database.h"
#include "database/Engine.h"
#include "scheduling/core/StoreQueries.h"
#include "scheduling/core/VisitNotices.h"

#include <QSqlError>
#include <QSqlQuery>

#include <QScopeGuard>

namespace rw::sched {

AppointmentStore::AppointmentStore(StoreQueries* queries, ScheduleManager* manager)
    : m_queries(queries), m_manager(manager)
{
    manager->onLoadBatch = [this](const QStringList& names, const QDate& first, const QDate& last) {
        loadBatch(names, first, last);
    };
    manager->onPostAppt = [this](Appointment* a) { postAppointment(a); };
    manager->onDeleteAppt = [this](Appointment* a) { deleteAppointment(a); };
}

namespace {
// From this many names on, a batch reads every visit of its days and keeps those on its
// names: most visits are, and testing the names in the engine costs a second look-up of
// every visit's links.
constexpr qsizetype kNamesReadWhole = 64;
} // namespace

// One statement for the whole batch, whatever the number of schedules in it: every
// appointment with all its links, each read once, built as the rows come from the
// engine (none are held).
void AppointmentStore::loadBatch(const QStringList& batchNames, const QDate& batchStartDate,
                                 const QDate& batchEndDate)
{
    const bool whole = batchNames.size() >= kNamesReadWhole;
    Query* need = whole ? m_queries->windowApptsQuery : m_queries->needApptsQuery;
    if (!whole)
        need->setParam(QStringLiteral("Names"), StoreQueries::namesParam(batchNames));
    need->setParam(QStringLiteral("D1"), batchStartDate);
    need->setParam(QStringLiteral("D2"), batchEndDate);
    const QSet<QString> names(batchNames.cbegin(), batchNames.cend());

    // The links of one appointment come together: its first row's fields and the names
    // of all its rows make it, once the next appointment's rows begin.
    struct Pending
    {
        QString id;
        QDate startDate, endDate;
        QTime startTime, endTime;
        QString description;
        bool alarmEnabled = false;
        int alarmAdvance = 0;
        QStringList names;
        bool shown = false;
    } pending;
    auto make = [&] {
        if (pending.id.isNull() || !pending.shown)
            return;
        // One already loaded (shared with a schedule loaded before) is here whole.
        const auto [appt, isNew] = m_manager->findOrCreateAppointment(pending.id);
        if (!isNew)
            return;
        appt->setPeriod(pending.startDate, pending.startTime, pending.endDate, pending.endTime);
        appt->setDescription(pending.description);
        appt->setAlarmEnabled(pending.alarmEnabled);
        appt->setAlarmAdvance(pending.alarmAdvance);
        for (const QString& name : std::as_const(pending.names))
            appt->addScheduleName(name);
    };
    int id = -1, startDate = -1, startTime = -1, endDate = -1, endTime = -1, description = -1, alarmEnabled = -1,
        alarmAdvance = -1, schedName = -1;
    need->forEachRow([&](const Query::Cursor& row) {
        if (id < 0) {
            id = row.fieldIndex(QStringLiteral("ApptID"));
            startDate = row.fieldIndex(QStringLiteral("StartDate"));
            startTime = row.fieldIndex(QStringLiteral("StartTime"));
            endDate = row.fieldIndex(QStringLiteral("EndDate"));
            endTime = row.fieldIndex(QStringLiteral("EndTime"));
            description = row.fieldIndex(QStringLiteral("Description"));
            alarmEnabled = row.fieldIndex(QStringLiteral("AlarmEnabled"));
            alarmAdvance = row.fieldIndex(QStringLiteral("AlarmAdvance"));
            schedName = row.fieldIndex(QStringLiteral("SchedName"));
        }
        QString apptId = row.value(id).toString();
        QString name = row.value(schedName).toString();
        if (apptId != pending.id) {
            make();
            pending.id = std::move(apptId);
            pending.startDate = row.value(startDate).toDate();
            pending.startTime = row.value(startTime).toTime();
            pending.endDate = row.value(endDate).toDate();
            pending.endTime = row.value(endTime).toTime();
            pending.description = row.value(description).toString();
            pending.alarmEnabled = row.value(alarmEnabled).toBool();
            pending.alarmAdvance = row.value(alarmAdvance).toInt();
            pending.names.clear();
            pending.shown = !whole;
        }
        // A name of the batch is kept as the batch spells it, one text shared by all its
        // visits, not a copy for each.
        const auto known = names.constFind(name);
        pending.shown = pending.shown || known != names.cend();
        pending.names.append(known != names.cend() ? *known : std::move(name));
    });
    make();
}

namespace {

// The schedules an appointment is on in the tables, before a save changes them: the other
// desks read those again too.
QStringList storedNames(const QString& dataFolder, const QString& apptId)
{
    const QSqlDatabase db = Database::connection(dataFolder);
    QSqlQuery& q = Database::statement(
        db, QStringLiteral("SELECT SchedName FROM GroupLink WHERE (ApptID = ? COLLATE NOCASE) AND (ApptID = ?)"));
    q.bindValue(0, apptId);
    q.bindValue(1, apptId);
    if (!q.exec())
        throw engineError(db, q.lastError());
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    q.finish();
    return names;
}
} // namespace

// The appointment's row and all its links are written together or not at all: a link
// that fails after the old links were deleted would leave the appointment on no
// schedule, shown nowhere. On a server the clash question is checked again inside the
// transaction, and the other desks are told which schedules to read again when it
// commits.
void AppointmentStore::postAppointment(Appointment* appt)
{
    Query* get = m_queries->getApptQuery;
    Query* links = m_queries->apptSchedulesQuery;
    Query* dropLinks = m_queries->deleteApptLinkQuery;
    auto closeAll = qScopeGuard([&] {
        get->close();
        links->close();
    });
    const std::optional<ClashesSeen> seen = m_manager->takeClashesSeen(appt->id());
    try {
        const QString folder = get->databaseName();
        Transaction transaction(folder);
        const bool server = Database::onServer(folder);
        if (seen)
            checkNoNewClash(folder, *seen, appt->id());
        const QStringList before = server ? storedNames(folder, appt->id()) : QStringList();
        get->setParam(QStringLiteral("ApptID"), appt->id());
        get->open();
        if (get->isEmpty()) {
            get->append();
            get->setValue(QStringLiteral("ApptID"), appt->id());
        } else {
            get->edit();
        }
        get->setValue(QStringLiteral("StartDate"), appt->startDate());
        get->setValue(QStringLiteral("StartTime"), appt->startTime());
        get->setValue(QStringLiteral("EndDate"), appt->endDate());
        get->setValue(QStringLiteral("EndTime"), appt->endTime());
        get->setValue(QStringLiteral("Description"), appt->description());
        get->setValue(QStringLiteral("AlarmEnabled"), appt->alarmEnabled());
        get->setValue(QStringLiteral("AlarmAdvance"), appt->alarmAdvance());
        get->post();
        get->close();

        dropLinks->setParam(QStringLiteral("ApptID"), appt->id());
        dropLinks->execSql();

        links->setParam(QStringLiteral("ApptID"), appt->id());
        links->open();
        for (const QString& name : appt->scheduleNames()) {
            links->append();
            links->setValue(QStringLiteral("ApptID"), appt->id());
            links->setValue(QStringLiteral("SchedName"), name);
            links->post();
        }
        links->close();
        keepCarer(appt);
        if (server)
            tellOtherDesks(folder, before + appt->scheduleNames());
        transaction.commit();
    } catch (const ClashAppeared&) {
        get->cancel();
        links->cancel();
        throw;
    } catch (const DbError& e) {
        get->cancel();
        links->cancel();
        throw DbError(QStringLiteral("The appointment was not saved: %1").arg(e.text()), e.damaged());
    }
}

// A client visit is for the employee of a schedule it is on: moved from one employee's
// schedule to another's, or taken off its employee's schedule, it follows, so that the
// daily list prints it on the sheet of the employee who goes.
void AppointmentStore::keepCarer(Appointment* appt)
{
    if (appt->scheduleNames().isEmpty())
        return;
    Query* carer = m_queries->apptCarerQuery;
    auto closeCarer = qScopeGuard([carer] { carer->close(); });
    carer->setParam(QStringLiteral("ApptID"), appt->id());
    carer->open();
    if (carer->isEmpty() || carer->field(QStringLiteral("ClientID")).asLargeInt() == 0)
        return;
    const int current = carer->field(QStringLiteral("EmployeeID")).asInteger();
    carer->close();
    const std::optional<int> wanted = m_manager->carerFor(current, appt->scheduleNames());
    if (!wanted || *wanted == current)
        return;
    Query* set = m_queries->setApptCarerQuery;
    set->setParam(QStringLiteral("EmployeeID"), *wanted);
    set->setParam(QStringLiteral("ApptID"), appt->id());
    set->execSql();
}

void AppointmentStore::deleteAppointment(Appointment* appt)
{
    Query* dropAppt = m_queries->deleteApptQuery;
    Query* dropLinks = m_queries->deleteApptLinkQuery;
    const QString folder = dropAppt->databaseName();
    Transaction transaction(folder);
    const QStringList before = Database::onServer(folder) ? storedNames(folder, appt->id()) : QStringList();
    dropAppt->setParam(QStringLiteral("ApptID"), appt->id());
    dropAppt->execSql();
    dropLinks->setParam(QStringLiteral("ApptID"), appt->id());
    dropLinks->execSql();
    if (!before.isEmpty())
        tellOtherDesks(folder, before);
    transaction.commit();
}

} // namespace rw::sched
