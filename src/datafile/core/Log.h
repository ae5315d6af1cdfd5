#pragma once
// The log category of the whole-data operations: backups, restores and the import.
#include <QLoggingCategory>

namespace rw {
Q_DECLARE_LOGGING_CATEGORY(lcDataFile)
}
