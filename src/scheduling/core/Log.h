#pragma once
// The log category of scheduling: the appointment store, the views and their dialogs.
#include <QLoggingCategory>

namespace rw {
Q_DECLARE_LOGGING_CATEGORY(lcScheduling)
}
