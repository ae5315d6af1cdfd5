/*
 * Shows an exception that reached a general handler according to its kind: runtime errors show
 * their own text, while any other exception is logged as critical with its function and line and
 * reported as the program's own fault.
 */
#include "platform/Faults.h"

#include "platform/LogFile.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QObject>

#include <stdexcept>

namespace rw {

void showFailure(const QLoggingCategory& category, const std::exception& e, std::source_location where)
{
    // The pointer form of dynamic_cast gives null instead of throwing, and it also matches every
    // class derived from std::runtime_error.
    if (dynamic_cast<const std::runtime_error*>(&e)) {
        // Its text may quote what the user typed: the cause is logged where it arose.
        Messages::error(QString::fromUtf8(e.what()), where);
        return;
    }
    reportFault(category, e, where);
}

void reportFault(const QLoggingCategory& category, const std::exception& e, std::source_location where)
{
    const QString what = QString::fromUtf8(e.what());
    qCCritical(category).noquote() << "programming mistake caught by" << where.function_name() << "line"
                                   << where.line() << ":" << what;
    const QString log = LogFile::path();
    Messages::error(QObject::tr("Rotawell met a fault of its own and did not finish this step: %1").arg(what),
                    log.isEmpty() ? QString()
                                  : QObject::tr("It is written in the log %1.").arg(QDir::toNativeSeparators(log)),
                    where);
}

} // namespace rw
