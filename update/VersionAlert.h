#pragma once

#include <span>
#include <string_view>

#include "platform/Desktop.h"
#include "platform/UserText.h"
#include "update/VersionEntry.h"

namespace lumiwand {

inline constexpr std::string_view kVersionAlertTitle = QT_TRANSLATE_NOOP("Alert", "Version Info");
inline constexpr std::string_view kLatestButton = QT_TRANSLATE_NOOP("Alert", "Hooray!");
inline constexpr std::string_view kIgnoreButton = QT_TRANSLATE_NOOP("Alert", "Ignore");
inline constexpr std::string_view kDownloadButton = QT_TRANSLATE_NOOP("Alert", "Download");
// The alert's facts: both versions, %1 the installed one, %2 the newest.
inline constexpr std::string_view kVersionsDetail =
    QT_TRANSLATE_NOOP("Alert", "Installed version: %1\nNewest version: %2");

// Which way the own version stands against the latest release.
enum class VersionStanding { kLatest, kOlder, kNewer };

VersionStanding versionStanding(std::string_view own, std::string_view latest);

// The "Version Info" alert for the own version against the list's entry. The versions are
// inserted into finished texts; none is ever read as a format. "Download" is offered only when
// the versions differ and the entry names a download page; otherwise its title is empty. Below
// the prescribed sentence the alert names both versions, the installed and the newest.
AlertRequest versionAlert(std::string_view own, const VersionEntry& entry);

// Every text of the alert and the check's status-line texts, for the window to translate where
// it shows them.
std::span<const UserText> updateTexts();

}  // namespace lumiwand
