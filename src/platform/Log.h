#pragma once
// The log category of the platform services: message boxes shown, printers, the
// registry and the single-instance lock. Every subsystem has its own category
// ("rotawell.<subsystem>"), declared beside its code; debug messages are off unless
// QT_LOGGING_RULES turns them on.
#include <QLoggingCategory>

namespace rw {
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
}
