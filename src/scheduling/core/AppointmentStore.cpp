#include "scheduling/core/AppointmentStore.h"

#include "database/Database.h"
#include "scheduling/core/StoreQueries.h"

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
// appointment with all its links, each read once.
void AppointmentStore::loadBatch(const QStringList& batchNames, const QDate& batchStartDate,
                                 const QDate& batchEndDate)
{
    const bool whole = batchNames.size() >= kNamesReadWhole;
    Query* need = whole ? m_queries->windowApptsQuery : m_queries->needApptsQuery;
    auto closeNeed = qScopeGuard([need] { need->close(); });
    if (!whole)
        need->setParam(QStringLiteral("Names"), StoreQueries::namesParam(batchNames));
    need->setParam(QStringLiteral("D1"), batchStartDate);
    need->setParam(QStringLiteral("D2"), batchEndDate);
    need->open();
    const int id = need->fieldIndex(QStringLiteral("ApptID"));
    const int startDate = need->fieldIndex(QStringLiteral("StartDate"));
    const int startTime = need->fieldIndex(QStringLiteral("StartTime"));
    const int endDate = need->fieldIndex(QStringLiteral("EndDate"));
    const int endTime = need->fieldIndex(QStringLiteral("EndTime"));
    const int description = need->fieldIndex(QStringLiteral("Description"));
    const int alarmEnabled = need->fieldIndex(QStringLiteral("AlarmEnabled"));
    const int alarmAdvance = need->fieldIndex(QStringLiteral("AlarmAdvance"));
    const int schedName = need->fieldIndex(QStringLiteral("SchedName"));
    const QSet<QString> names = whole ? QSet<QString>(batchNames.cbegin(), batchNames.cend()) : QSet<QString>();
    const int rows = need->rowCount();
    // The links of one appointment come together: rows [row, next).
    for (int row = 0, next = 0; row < rows; row = next) {
        const QString apptId = need->valueAt(row, id).toString();
        bool shown = !whole;
        for (next = row; next < rows && need->valueAt(next, id).toString() == apptId; ++next)
            shown = shown || names.contains(need->valueAt(next, schedName).toString());
        if (!shown)
            continue;
        // One already loaded (shared with a schedule loaded before) is here whole.
        const auto [appt, isNew] = m_manager->findOrCreateAppointment(apptId);
        if (!isNew)
            continue;
        appt->setPeriod(need->valueAt(row, startDate).toDate(), need->valueAt(row, startTime).toTime(),
                        need->valueAt(row, endDate).toDate(), need->valueAt(row, endTime).toTime());
        appt->setDescription(need->valueAt(row, description).toString());
        appt->setAlarmEnabled(need->valueAt(row, alarmEnabled).toBool());
        appt->setAlarmAdvance(need->valueAt(row, alarmAdvance).toInt());
        for (int r = row; r < next; ++r)
            appt->addScheduleName(need->valueAt(r, schedName).toString());
    }
}

// The appointment's row and all its links are written together or not at all: a link
// that fails after the old links were deleted would leave the appointment on no
// schedule, shown nowhere.
void AppointmentStore::postAppointment(Appointment* appt)
{
    Query* get = m_queries->getApptQuery;
    Query* links = m_queries->apptSchedulesQuery;
    Query* dropLinks = m_queries->deleteApptLinkQuery;
    auto closeAll = qScopeGuard([&] {
        get->close();
        links->close();
    });
    try {
        Transaction transaction(get->databaseName());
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
        transaction.commit();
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
    Transaction transaction(dropAppt->databaseName());
    dropAppt->setParam(QStringLiteral("ApptID"), appt->id());
    dropAppt->execSql();
    dropLinks->setParam(QStringLiteral("ApptID"), appt->id());
    dropLinks->execSql();
    transaction.commit();
}

} // namespace rw::sched
