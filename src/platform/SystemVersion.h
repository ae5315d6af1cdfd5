#pragma once
// The operating system's version facts, as the About box names the system from them.
#include <QString>

namespace rw {

struct VersionFacts
{
    enum class Platform { Win32s, Windows9x, WindowsNT, Other };
    bool readable = false;          // the version information could be read at all
    Platform platform = Platform::Other;
    quint32 major = 0;
    quint32 minor = 0;
    quint32 build = 0;              // the whole 32-bit value, version bytes included
    QString servicePack;            // e.g. "Service Pack 2", " B", " A"
    bool extendedReadable = false;  // the extended information (product type) was read
    bool workstation = true;        // product type, meaningful only when extendedReadable
};

// The facts of the running system. A system that is not Windows has none to give.
VersionFacts systemVersionFacts();

} // namespace rw
