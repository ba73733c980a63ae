/*
 * Turns the order of two version texts into an alert: versionStanding() names the outcome, and
 * versionAlert() picks sentence and buttons by it. The update check asks versionStanding() again
 * to decide whether the user's answer matters, so both must keep using one comparison.
 */
#include "update/VersionAlert.h"

#include <array>

#include "update/UpdateCheck.h"
#include "update/VersionCompare.h"

namespace lumiwand {
namespace {

constexpr const char* kContext = "Alert";
constexpr const char* kLatestText =
    QT_TRANSLATE_NOOP("Alert", "You have the latest version available (%1)");
constexpr const char* kOlderText =
    QT_TRANSLATE_NOOP("Alert", "A newer version of this application is available (%1)");
constexpr const char* kNewerText =
    QT_TRANSLATE_NOOP("Alert", "You are running %1.\nThe latest public release is %2.");

// updateTexts() hands out this table, so a new text of the alert needs a line here. data() drops a
// view's length, which works because each view covers a whole null-terminated literal.
constexpr std::array kTexts{
    UserText{kContext, kVersionAlertTitle.data()},
    UserText{kContext, kLatestButton.data()},
    UserText{kContext, kIgnoreButton.data()},
    UserText{kContext, kDownloadButton.data()},
    UserText{kContext, kVersionsDetail.data()},
    UserText{kContext, kLatestText},
    UserText{kContext, kOlderText},
    UserText{kContext, kNewerText},
    UserText{"Notice", kCheckingNotice.data()},
    UserText{"Notice", kUnreachableNotice.data()},
};

}  // namespace

VersionStanding versionStanding(std::string_view own, std::string_view latest) {
  // Own "1.9" against latest "1.10" orders as -1, hence kOlder.
  const int order = compareVersions(own, latest);
  if (order == 0) return VersionStanding::kLatest;
  return order < 0 ? VersionStanding::kOlder : VersionStanding::kNewer;
}

AlertRequest versionAlert(std::string_view own, const VersionEntry& entry) {
  AlertRequest alert;
  alert.messageText = kVersionAlertTitle;
  const std::string& latest = entry.version;
  // Both versions side by side, whichever sentence the outcome prescribes.
  alert.detailText = fillUserText(kVersionsDetail, {own, latest});
  switch (versionStanding(own, latest)) {
    case VersionStanding::kLatest:
      alert.informativeText = fillUserText(kLatestText, {latest});
      alert.defaultButton = kLatestButton;
      return alert;
    case VersionStanding::kOlder:
      alert.informativeText = fillUserText(kOlderText, {latest});
      break;
    case VersionStanding::kNewer:
      alert.informativeText = fillUserText(kNewerText, {own, latest});
      break;
  }
  // Only unequal versions get here, so a newer own version is offered the download as well.
  alert.defaultButton = kIgnoreButton;
  if (entry.url) alert.alternateButton = kDownloadButton;
  return alert;
}

std::span<const UserText> updateTexts() { return kTexts; }

}  // namespace lumiwand
