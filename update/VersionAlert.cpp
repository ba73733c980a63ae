#include "update/VersionAlert.h"

#include "update/VersionCompare.h"

namespace lumiwand {

VersionStanding versionStanding(std::string_view own, std::string_view latest) {
  const int order = compareVersions(own, latest);
  if (order == 0) return VersionStanding::kLatest;
  return order < 0 ? VersionStanding::kOlder : VersionStanding::kNewer;
}

AlertRequest versionAlert(std::string_view own, const VersionEntry& entry) {
  AlertRequest alert;
  alert.messageText = kVersionAlertTitle;
  const std::string& latest = entry.version;
  // Both versions side by side, whichever sentence the outcome prescribes.
  alert.detailText = std::string(kInstalledVersionLabel) + std::string(own) + "\n" +
                     std::string(kNewestVersionLabel) + latest;
  switch (versionStanding(own, latest)) {
    case VersionStanding::kLatest:
      alert.informativeText = "You have the latest version available (" + latest + ")";
      alert.defaultButton = kLatestButton;
      return alert;
    case VersionStanding::kOlder:
      alert.informativeText = "A newer version of this application is available (" + latest + ")";
      break;
    case VersionStanding::kNewer:
      alert.informativeText =
          "You are running " + std::string(own) + ".\nThe latest public release is " + latest + ".";
      break;
  }
  alert.defaultButton = kIgnoreButton;
  if (entry.url) alert.alternateButton = kDownloadButton;
  return alert;
}

}  // namespace lumiwand
