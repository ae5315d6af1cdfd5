#pragma once
// Files in the data folder hold personal data: Rotawell makes the folder (0700) and
// every file it writes there (0600) its owner's only, whatever the process's umask.
// SQLite gives its journal and write-ahead log the database file's mode. Where the
// platform has no such permissions these helpers do what a plain write would.
#include <QByteArray>
#include <QString>

namespace rw {

// Writes the whole file anew, created owner-only (0600). False when it cannot.
bool writePrivateFile(const QString& path, const QByteArray& bytes);

// Copies a file to a new file (never over an existing one) made owner-only, and has
// the copy on the disk before returning. On failure nothing is left at dest and the
// reason is in *error.
bool copyPrivateFile(const QString& source, const QString& dest, QString* error = nullptr);

// Makes the folder (and any missing parent, as usual) with owner-only access when it
// does not exist; an existing folder is left as it is. False when it cannot be made.
bool makePrivateFolder(const QString& path);

// Creates an empty file owner-only when there is none (an empty file is an empty
// database to SQLite, which keeps the mode it finds). False when it cannot.
bool ensurePrivateFile(const QString& path);

// Takes away what other accounts may do with an existing data folder and the files
// Rotawell keeps in it (the database, its journal, log and copies, the notes of the
// table check): the "other" permission bits. Group bits are left as they are: an
// administrator may have set them on purpose. Returns whether anything was narrowed.
bool narrowDataFolderAccess(const QString& dataFolder);

} // namespace rw
