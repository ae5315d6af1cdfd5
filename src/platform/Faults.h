#pragma once
// Failures that reach a general display instead of a handler of their own. Two kinds:
//  - failures of the world outside the program (the engine, the printer, a file, the
//    table check) are std::runtime_errors: shown with their own text, as the program's
//    general error display does;
//  - anything else (a LogicError: a field, table or parameter the data layer does not
//    know) is a programming mistake: logged as critical with its own text, and the
//    user is told that Rotawell met a fault of its own, never that the data engine
//    failed. Tests run with critical messages fatal (QT_FATAL_CRITICALS), so a mistake
//    ends the test that made it instead of passing as a message box.
#include <QLoggingCategory>

#include <exception>
#include <source_location>

namespace rw {

// The failure shown as its kind asks; `category` is the subsystem where it was caught.
void showFailure(const QLoggingCategory& category, const std::exception& e,
                 std::source_location where = std::source_location::current());
// A programming mistake, reported as one.
void reportFault(const QLoggingCategory& category, const std::exception& e,
                 std::source_location where = std::source_location::current());

} // namespace rw
