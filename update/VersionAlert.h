#pragma once

#include <string_view>

#include "platform/Desktop.h"
#include "update/VersionEntry.h"

namespace lumiwand {

inline constexpr std::string_view kVersionAlertTitle = "Version Info";
inline constexpr std::string_view kLatestButton = "Hooray!";
inline constexpr std::string_view kIgnoreButton = "Ignore";
inline constexpr std::string_view kDownloadButton = "Download";
inline constexpr std::string_view kInstalledVersionLabel = "Installed version: ";
inline constexpr std::string_view kNewestVersionLabel = "Newest version: ";

// Which way the own version stands against the latest release.
enum class VersionStanding { kLatest, kOlder, kNewer };

VersionStanding versionStanding(std::string_view own, std::string_view latest);

// The "Version Info" alert for the own version against the list's entry. The versions are
// inserted into finished texts; none is ever read as a format. "Download" is offered only when
// the versions differ and the entry names a download page; otherwise its title is empty. Below
// the prescribed sentence the alert names both versions, the installed and the newest.
AlertRequest versionAlert(std::string_view own, const VersionEntry& entry);

}  // namespace lumiwand
