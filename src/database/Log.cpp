/*
 * Defines the database log category; messages below info level are off by default.
 */
#include "database/Log.h"

namespace rw {
Q_LOGGING_CATEGORY(lcDatabase, "rotawell.database", QtInfoMsg)
}
