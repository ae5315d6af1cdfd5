#pragma once
// The log category of the data core: every failure the engine reports, the damage it
// finds, and the whole-file copies. Engine texts name tables and columns, never the
// values of a row.
#include <QLoggingCategory>

namespace rw {
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
}
