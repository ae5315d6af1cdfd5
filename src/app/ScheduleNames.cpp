#include "app/ScheduleNames.h"

#include "app/Log.h"
#include "database/Query.h"
#include "database/Shared.h"
#include "database/Table.h"
#include "platform/Faults.h"
#include "platform/MessageService.h"

#include <QObject>

namespace rw {

QList<ScheduleName> readScheduleNames(Table* personnel, Query* schedules)
{
    QList<ScheduleName> names;
    try {
        if (!personnel->isEmpty()) {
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
    schedules->close();
    return names;
}

} // namespace rw
