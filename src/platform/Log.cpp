/*
 * Defines the platform category; its QtInfoMsg threshold keeps debug messages off by default.
 */
#include "platform/Log.h"

namespace rw {
Q_LOGGING_CATEGORY(lcPlatform, "rotawell.platform", QtInfoMsg)
}
