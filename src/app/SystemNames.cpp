/*
 * Turns facts about the running system into a code from 0 to 15, and a code into a name from a
 * fixed table of 16 entries. versionCode holds every rule, currentVersionCode only feeds it the
 * live facts, and versionName only looks the code up in the table.
 */
#include "app/SystemNames.h"

#include <array>

namespace rw::systemnames {

int versionCode(const rw::VersionFacts& f)
{
    using P = rw::VersionFacts::Platform;
    // Facts that could not be read name no system: code 0.
    if (!f.readable)
        return 0;
    // True only when the service-pack text has at least two characters and the second is c, so a
    // shorter text falls to the plain code of its case.
    auto spChar = [&f](QChar c) { return f.servicePack.size() >= 2 && f.servicePack[1] == c; };
    switch (f.platform) {
    case P::Windows9x:
        switch (f.minor) {
        case 0:
            return spChar(QLatin1Char('B')) ? 2 : 1;
        case 10:
            return spChar(QLatin1Char('A')) ? 4 : 3;
        case 90:
            // Minor 90 is named only for this one exact build; any other build gives 0.
            return f.build == 0x045A0BB8u ? 5 : 0;
        default:
            return 0;
        }
    case P::WindowsNT: {
        if (f.major == 3)
            return 7;
        if (f.major == 4)
            return 8;
        // A server only when the extended facts were read and say it is not a workstation; unread
        // extended facts fall to the workstation codes 12 and 14.
        const bool server = f.extendedReadable && !f.workstation;
        if (f.major == 5) {
            switch (f.minor) {
            case 0:
                return 9;
            case 1:
                // A substring test: any service-pack text that contains this phrase gives 11,
                // anything else gives 10.
                return f.servicePack.contains(QLatin1String("Service Pack 2")) ? 11 : 10;
            case 2:
                return server ? 13 : 12;
            default:
                // Major 5 with an unlisted minor gets 6, not 0.
                return 6;
            }
        }
        if (f.major == 6)
            return server ? 15 : 14;
        return 0;
    }
    default:
        return 0;
    }
}

int currentVersionCode()
{
    return versionCode(rw::systemVersionFacts());
}

QString versionName(int code)
{
    static const std::array<const char*, 16> names{
        "Not recognized", "Windows 95", "Windows 95 OSR 2", "Windows 98", "Windows 98 Second Edition",
        "Windows Millenium", "Windows NT", "Windows NT 3.5", "Windows NT 4.0", "Windows 2000",
        "Windows XP", "Windows XP Service Pack 2", "Windows XP x64", "Windows Server 2003",
        "Windows Vista", "Windows Server Longhorn"};
    // Codes outside the table, such as -1 or 16, are named as entry 0.
    if (code < 0 || code >= int(names.size()))
        code = 0;
    return QString::fromLatin1(names[code]);
}

} // namespace rw::systemnames
