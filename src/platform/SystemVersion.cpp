#include "platform/SystemVersion.h"

namespace rw {

VersionFacts systemVersionFacts()
{
    // Rotawell runs on Linux here: there is no Windows version information to read.
    return VersionFacts{};
}

} // namespace rw
