/*
 * Defines the shell's log category, with info level and above enabled by default.
 */
#include "app/Log.h"

namespace rw {
Q_LOGGING_CATEGORY(lcApp, "rotawell.app", QtInfoMsg)
}
