/*
 * Defines the log category that the header declares for whole-data operations.
 */
#include "datafile/core/Log.h"

namespace rw {
// Debug messages of this category are off unless logging rules turn them on; info and above are
// logged.
Q_LOGGING_CATEGORY(lcDataFile, "rotawell.datafile", QtInfoMsg)
}
