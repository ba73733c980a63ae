#pragma once

#include <string>
#include <string_view>

#include "platform/Desktop.h"

namespace lumiwand {

inline constexpr std::string_view kNoVersionInfoLine = "Couldn't access version info";
inline constexpr std::string_view kVersionUrlLinePrefix = "versionURL: ";

// The whole update check against the desktop. versionURL holds the base address on entry (the
// caller stores a fresh copy before every check, so the address never carries two versions);
// the escaped own version is appended, the version list downloaded and the outcome shown in the
// "Version Info" alert, then logged. A list that cannot be used, for whatever reason, ends in
// two log lines and no alert.
void checkVersion(Desktop& desktop, std::string& versionURL);

}  // namespace lumiwand
