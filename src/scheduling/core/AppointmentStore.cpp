#include "scheduling/core/AppointmentStore.h"

#include "database/Database.h"
#include "scheduling/core/StoreQueries.h"

#include <QScopeGuard>

namespace rw::sched {

AppointmentStore::AppointmentStore(StoreQueries* queries, ScheduleManager* manager)
    : m_queries(queries), m_manager(manager)
{
    manager->onLoadBatch = [this](const QString& name, const QDate& first, const QDate& last) {
        loadBatch(name, first, last);
    };
    manager->onPostAppt = [this](Appointment* a) { postAppointment(a); };
    manager->onDeleteAppt = [this](Appointment* a) { deleteAppointment(a); };
}

void AppointmentStore::loadBatch(const QString& batchName, const QDate& batchStartDate,
                                 const QDate& batchEndDate)
{
    Query* need = m_queries->needApptsQuery;
    Query* links = m_queries->apptLinksQuery;
    auto closeBoth = qScopeGuard([&] {
        links->close();
        need->close();
    });
    need->setParam(QStringLiteral("SchedName"), batchName);
    need->setParam(QStringLiteral("D1"), batchStartDate);
    need->setParam(QStringLiteral("D2"), batchEndDate);
    need->open();
    for (need->first(); !need->eof(); need->next()) {
        const auto [appt, isNew] = m_manager->findOrCreateAppointment(need->field(QStringLiteral("ApptID")).asString());
        // An appointment shared with a schedule loaded before is already here, whole.
        if (!isNew)
            continue;
        appt->setPeriod(need->field(QStringLiteral("StartDate")).asDateTime().date(),
                        need->field(QStringLiteral("StartTime")).asDateTime().time(),
                        need->field(QStringLiteral("EndDate")).asDateTime().date(),
                        need->field(QStringLiteral("EndTime")).asDateTime().time());
        appt->setDescription(need->field(QStringLiteral("Description")).asString());
        appt->setAlarmEnabled(need->field(QStringLiteral("AlarmEnabled")).asBoolean());
        appt->setAlarmAdvance(need->field(QStringLiteral("AlarmAdvance")).asInteger());
        links->setParam(QStringLiteral("ApptID"), appt->id());
        links->open();
        for (links->first(); !links->eof(); links->next())
            appt->addScheduleName(links->field(QStringLiteral("SchedName")).asString());
        links->close();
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
