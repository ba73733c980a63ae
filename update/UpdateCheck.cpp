#include "update/UpdateCheck.h"

#include <optional>

#include "update/DownloadAddress.h"
#include "update/QueryAddress.h"
#include "update/VersionAlert.h"
#include "update/VersionEntry.h"

namespace lumiwand {
namespace {

void logNoVersionInfo(Desktop& desktop, const std::string& address) {
  desktop.log(std::string(kNoVersionInfoLine));
  desktop.log(std::string(kVersionUrlLinePrefix) + address);
}

std::optional<VersionEntry> fetchEntry(Desktop& desktop, const std::string& address,
                                       const std::string& bundleId, const std::string& own) {
  // Without a name or a version of our own there is nothing to look up or compare, so the
  // service is not asked at all.
  if (bundleId.empty() || own.empty()) return std::nullopt;
  const std::optional<PlistValue> list = desktop.downloadPropertyList(address);
  if (!list) return std::nullopt;
  return findVersionEntry(*list, bundleId);
}

// Acts on the user's answer to a "you are not on the latest" alert.
void followAnswer(Desktop& desktop, int answer, const VersionEntry& entry) {
  if (answer != kAlertAlternate || !entry.url) {
    desktop.beep();
    return;
  }
  if (const auto refusal = downloadAddressRefusal(desktop, *entry.url)) {
    desktop.log(*refusal);
    return;
  }
  // As on every desktop, a browser that fails to start is its own business: nothing to undo.
  desktop.openUrl(*entry.url);
}

}  // namespace

void checkVersion(Desktop& desktop, std::string& versionURL) {
  const std::string bundleId = desktop.bundleIdentifier();
  const std::string own = desktop.bundleVersion();
  versionURL = queryAddress(versionURL, own);

  const std::optional<VersionEntry> entry = fetchEntry(desktop, versionURL, bundleId, own);
  if (!entry) {
    logNoVersionInfo(desktop, versionURL);
    return;
  }

  const AlertRequest alert = versionAlert(own, *entry);
  const int answer = desktop.runAlert(alert);
  if (versionStanding(own, entry->version) != VersionStanding::kLatest) {
    followAnswer(desktop, answer, *entry);
  }
  desktop.log("ID: " + bundleId + "\nLatest: " + entry->version + "\nYours: " + own + "\n");
}

}  // namespace lumiwand
