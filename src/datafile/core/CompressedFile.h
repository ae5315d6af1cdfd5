#pragma once
// Backups kept compressed (zstd), and read back whole or not at all.
#include <QString>

namespace rw {

// Whether the file begins as a zstd frame does; a plain data file never does.
bool isCompressedFile(const QString& path);

// Writes `from` compressed as a new owner-only file `to` (an existing file is never
// replaced), with a checksum of what it holds, on the disk before it returns. Throws
// DbError; nothing is left at `to` then.
void compressFile(const QString& from, const QString& to);

// Writes what the compressed file `from` holds into `to`, which must exist (it is
// emptied first; its permissions stay). Returns why the file cannot be used when it is
// damaged (cut short, a checksum that does not agree; *damaged is then set) or holds no
// database; empty when `to` now holds it whole. Throws DbError when a file cannot be
// read or written (no room on the disk); `to` may then hold part of it, and the caller
// removes it.
QString decompressFile(const QString& from, const QString& to, bool* damaged = nullptr);

} // namespace rw
