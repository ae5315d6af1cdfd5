#pragma once
// Files in the data folder hold personal data: Rotawell makes them readable by their
// owner only, whatever the process's umask. Where the platform has no such permissions
// these helpers do what a plain write would.
#include <QByteArray>
#include <QString>

namespace rw {

// Writes the whole file anew, created owner-only (0600). False when it cannot.
bool writePrivateFile(const QString& path, const QByteArray& bytes);

// Copies a file to a new file (never over an existing one) made owner-only, and has
// the copy on the disk before returning. On failure nothing is left at dest and the
// reason is in *error.
bool copyPrivateFile(const QString& source, const QString& dest, QString* error = nullptr);

} // namespace rw
