#pragma once
// The log category of the application shell: start-up, the end of the run, and the
// errors that reached the general error display.
#include <QLoggingCategory>

namespace rw {
Q_DECLARE_LOGGING_CATEGORY(lcApp)
}
