#pragma once
// Names the operating system the program runs on, by a code from 0 to 15.
#include "platform/SystemVersion.h"

#include <QString>

// Unit name: WinVerUtils.
namespace rw::systemnames {

// The code of the system the facts describe; 0 when no rule names it.
int versionCode(const rw::VersionFacts& facts);
// The code of the running system.
int currentVersionCode();
// The name of a code; codes outside the table are named as code 0.
QString versionName(int code);

} // namespace rw::systemnames
