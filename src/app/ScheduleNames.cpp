/*
 * Builds the ScheduleName lists in one of two ways, chosen by walkTable. One walks the personnel
 * table itself; the other reads the same columns through a separate query ordered like the table.
 * When the chosen path finds no employees, the names from the schedules query are used instead,
 * without ids. Each stage catches its own errors, shows them, and returns whatever it had
 * collected.
 */
#include "app/ScheduleNames.h"

#include "app/Log.h"
#include "database/Query.h"
#include "database/Shared.h"
#include "database/Table.h"
#include "platform/Faults.h"
#include "platform/MessageService.h"

#include <QObject>

namespace rw {

namespace {
QList<ScheduleName> readNames(Table* personnel, Query* schedules, bool walkTable)
{
    QList<ScheduleName> names;
    // The query path leaves the personnel table's current row alone. An error here returns at once
    // and skips the schedule-name fallback.
    if (!walkTable) {
        Query employees;
        employees.setObjectName(QStringLiteral("EmployeeNamesQuery"));
        employees.setSql(QStringLiteral("Select PersonalUnique, Firstname, Surname From personaldetails Order By ") +
                         personnel->orderByClause());
        try {
            employees.setDatabaseName(personnel->databaseName());
            employees.open();
            for (employees.first(); !employees.eof(); employees.next())
                names.append({schedName(employees.fieldAt(1).asString(), employees.fieldAt(2).asString()),
                              employees.fieldAt(0).asInteger()});
        } catch (const DbError& e) {
            Messages::error(e.text());
            return names;
        }
        // An empty result falls through: with walkTable false the table walk is skipped and the
        // schedules query is read.
        if (!names.isEmpty())
            return names;
    }
    try {
        // An empty personnel table falls through to the schedule names.
        if (walkTable && !personnel->isEmpty()) {
            // The personnel page shows only where the walk ends, not every row it passes.
            ControlsDisabled quiet(personnel);
            for (personnel->first(); !personnel->eof(); personnel->next())
                names.append({schedName(personnel->field(QStringLiteral("Firstname")).asString(),
                                        personnel->field(QStringLiteral("Surname")).asString()),
                              personnel->field(QStringLiteral("PersonalUnique")).asInteger()});
            return names;
        }
    } catch (const DbError&) {
        Messages::error(QObject::tr("Error while loading resource combo. [RWL:L0608]"));
        return names;
    } catch (const std::exception& e) {
        // Not an engine error: start-up still completes.
        showFailure(lcApp(), e);
        return names;
    }

    try {
        schedules->open();
        for (schedules->first(); !schedules->eof(); schedules->next())
            names.append({schedules->field(QStringLiteral("SchedName")).asString(), std::nullopt});
    } catch (const DbError&) {
        Messages::error(QObject::tr("Error while loading resource combo. [RWL:L0630]"));
    } catch (const std::exception& e) {
        showFailure(lcApp(), e);
    }
    // Closed after both success and a caught error in the try above.
    schedules->close();
    return names;
}
} // namespace

QList<ScheduleName> readScheduleNames(Table* personnel, Query* schedules)
{
    return readNames(personnel, schedules, true);
}

QList<ScheduleName> readScheduleNamesAgain(Table* personnel, Query* schedules)
{
    return readNames(personnel, schedules, false);
}

} // namespace rw
