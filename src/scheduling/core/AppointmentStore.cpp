#include "scheduling/core/AppointmentStore.h"

#include "database/Database.h"
#include "scheduling/core/StoreQueries.h"

#include <QScopeGuard>

namespace rw::sched {

TAppointmentStore::TAppointmentStore(StoreQueries* queries, TJvTFScheduleManager* manager)
    : m_queries(queries), m_manager(manager)
{
    manager->OnLoadBatch = [this](const QString& name, const QDate& first, const QDate& last) {
        utfScheduleManager1LoadBatch(name, first, last);
    };
    manager->OnPostAppt = [this](TJvTFAppt* a) { utfScheduleManager1PostAppt(a); };
    manager->OnDeleteAppt = [this](TJvTFAppt* a) { utfScheduleManager1DeleteAppt(a); };
}

void TAppointmentStore::utfScheduleManager1LoadBatch(const QString& batchName, const QDate& batchStartDate,
                                                    const QDate& batchEndDate)
{
    Query* need = m_queries->NeedApptsQuery;
    Query* links = m_queries->ApptLinksQuery;
    auto closeBoth = qScopeGuard([&] {
        links->close();
        need->close();
    });
    need->setParam(QStringLiteral("SchedName"), batchName);
    need->setParam(QStringLiteral("D1"), batchStartDate);
    need->setParam(QStringLiteral("D2"), batchEndDate);
    need->open();
    for (need->first(); !need->eof(); need->next()) {
        const auto [appt, isNew] = m_manager->FindOrCreateAppt(need->field(QStringLiteral("ApptID")).asString());
        // An appointment shared with a schedule loaded before is already here, whole.
        if (!isNew)
            continue;
        appt->SetPeriod(need->field(QStringLiteral("StartDate")).asDateTime().date(),
                        need->field(QStringLiteral("StartTime")).asDateTime().time(),
                        need->field(QStringLiteral("EndDate")).asDateTime().date(),
                        need->field(QStringLiteral("EndTime")).asDateTime().time());
        appt->setDescription(need->field(QStringLiteral("Description")).asString());
        appt->setAlarmEnabled(need->field(QStringLiteral("AlarmEnabled")).asBoolean());
        appt->setAlarmAdvance(need->field(QStringLiteral("AlarmAdvance")).asInteger());
        links->setParam(QStringLiteral("ApptID"), appt->ID());
        links->open();
        for (links->first(); !links->eof(); links->next())
            appt->AddScheduleName(links->field(QStringLiteral("SchedName")).asString());
        links->close();
    }
}

// The appointment's row and all its links are written together or not at all: a link
// that fails after the old links were deleted would leave the appointment on no
// schedule, shown nowhere.
void TAppointmentStore::utfScheduleManager1PostAppt(TJvTFAppt* appt)
{
    Query* get = m_queries->GetApptQuery;
    Query* links = m_queries->ApptSchedulesQuery;
    Query* dropLinks = m_queries->DeleteApptLinkQuery;
    auto closeAll = qScopeGuard([&] {
        get->close();
        links->close();
    });
    try {
        Transaction transaction(get->databaseName());
        get->setParam(QStringLiteral("ApptID"), appt->ID());
        get->open();
        if (get->isEmpty()) {
            get->append();
            get->setValue(QStringLiteral("ApptID"), appt->ID());
        } else {
            get->edit();
        }
        get->setValue(QStringLiteral("StartDate"), appt->StartDate());
        get->setValue(QStringLiteral("StartTime"), appt->StartTime());
        get->setValue(QStringLiteral("EndDate"), appt->EndDate());
        get->setValue(QStringLiteral("EndTime"), appt->EndTime());
        get->setValue(QStringLiteral("Description"), appt->Description());
        get->setValue(QStringLiteral("AlarmEnabled"), appt->AlarmEnabled());
        get->setValue(QStringLiteral("AlarmAdvance"), appt->AlarmAdvance());
        get->post();
        get->close();

        dropLinks->setParam(QStringLiteral("ApptID"), appt->ID());
        dropLinks->execSql();

        links->setParam(QStringLiteral("ApptID"), appt->ID());
        links->open();
        for (const QString& name : appt->ScheduleNames()) {
            links->append();
            links->setValue(QStringLiteral("ApptID"), appt->ID());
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
void TAppointmentStore::keepCarer(TJvTFAppt* appt)
{
    if (appt->ScheduleNames().isEmpty())
        return;
    Query* carer = m_queries->ApptCarerQuery;
    auto closeCarer = qScopeGuard([carer] { carer->close(); });
    carer->setParam(QStringLiteral("ApptID"), appt->ID());
    carer->open();
    if (carer->isEmpty() || carer->field(QStringLiteral("ClientID")).asLargeInt() == 0)
        return;
    const int current = carer->field(QStringLiteral("EmployeeID")).asInteger();
    carer->close();
    const std::optional<int> wanted = m_manager->carerFor(current, appt->ScheduleNames());
    if (!wanted || *wanted == current)
        return;
    Query* set = m_queries->SetApptCarerQuery;
    set->setParam(QStringLiteral("EmployeeID"), *wanted);
    set->setParam(QStringLiteral("ApptID"), appt->ID());
    set->execSql();
}

void TAppointmentStore::utfScheduleManager1DeleteAppt(TJvTFAppt* appt)
{
    Query* dropAppt = m_queries->DeleteApptQuery;
    Query* dropLinks = m_queries->DeleteApptLinkQuery;
    Transaction transaction(dropAppt->databaseName());
    dropAppt->setParam(QStringLiteral("ApptID"), appt->ID());
    dropAppt->execSql();
    dropLinks->setParam(QStringLiteral("ApptID"), appt->ID());
    dropLinks->execSql();
    transaction.commit();
}

} // namespace rw::sched
