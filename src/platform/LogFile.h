#pragma once
// Rotawell's log: "rotawell.log" in the working folder, so that a support question can
// be answered from what went wrong and when. Every message of level info and above is
// written with its time, level and category; messages still go on to the handler that
// was there before (the terminal, or a test's log).
//
// The file is the owner's only (0600), like the data beside it. When it would pass its
// limit it becomes "rotawell.log.1", the older ones move up to ".3" and the oldest goes,
// so the log never holds more than four files' worth.
//
// What is logged carries no personal data: engine errors, the location tags and the
// places of messages shown, file operations and programming mistakes, never the names,
// addresses or free texts of records.
#include <QString>

namespace rw::LogFile {

inline constexpr qint64 kLimit = 1024 * 1024;
inline constexpr int kKept = 3;

// Starts writing the log in this folder. False when it cannot be written there (the
// program then goes on without it, and says so on the terminal).
bool install(const QString& folder, qint64 limit = kLimit);
// Stops writing it and puts the earlier handler back.
void uninstall();
// The file being written; empty when none is.
QString path();

} // namespace rw::LogFile
