/*
 * Defines the scheduling log category; debug messages stay off unless enabled.
 */
#include "scheduling/core/Log.h"

namespace rw {
Q_LOGGING_CATEGORY(lcScheduling, "rotawell.scheduling", QtInfoMsg)
}
