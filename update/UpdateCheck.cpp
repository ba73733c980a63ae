#include "update/UpdateCheck.h"

#include <optional>

#include "update/DownloadAddress.h"
#include "update/QueryAddress.h"
#include "update/VersionAlert.h"
#include "update/VersionEntry.h"

namespace lumiwand {

struct UpdateCheck::State {
  Desktop& desktop;
  bool running = false;
};

namespace {

// What one check asked for; the answer is read against it when it arrives.
struct CheckRequest {
  std::string address;
  std::string bundleId;
  std::string own;
};

void logNoVersionInfo(Desktop& desktop, const std::string& address) {
  desktop.showNotice(Notice::kUpdate, std::string(kUnreachableNotice));
  desktop.log(std::string(kNoVersionInfoLine));
  desktop.log(std::string(kVersionUrlLinePrefix) + address);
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

void finish(Desktop& desktop, const CheckRequest& request, const std::optional<PlistValue>& list) {
  const std::optional<VersionEntry> entry =
      list ? findVersionEntry(*list, request.bundleId) : std::nullopt;
  if (!entry) {
    logNoVersionInfo(desktop, request.address);
    return;
  }
  desktop.showNotice(Notice::kUpdate, {});

  const AlertRequest alert = versionAlert(request.own, *entry);
  const int answer = desktop.runAlert(alert);
  if (versionStanding(request.own, entry->version) != VersionStanding::kLatest) {
    followAnswer(desktop, answer, *entry);
  }
  // One entry of three lines; each line is written on its own, so a line break inside a version
  // text from the service can never start a line of its own.
  desktop.log("ID: " + request.bundleId);
  desktop.log("Latest: " + entry->version);
  desktop.log("Yours: " + request.own);
}

}  // namespace

UpdateCheck::UpdateCheck(Desktop& desktop)
    : state_(std::make_shared<State>(State{.desktop = desktop})) {}

UpdateCheck::~UpdateCheck() = default;

bool UpdateCheck::isRunning() const { return state_->running; }

bool UpdateCheck::start(std::string& versionURL) {
  if (state_->running) return false;
  Desktop& desktop = state_->desktop;
  const std::string own = desktop.bundleVersion();
  versionURL = queryAddress(versionURL, own);
  const CheckRequest request{
      .address = versionURL, .bundleId = desktop.bundleIdentifier(), .own = own};

  // Without a name or a version of our own there is nothing to look up or compare, so the
  // service is not asked at all.
  if (request.bundleId.empty() || request.own.empty()) {
    logNoVersionInfo(desktop, request.address);
    return true;
  }

  state_->running = true;
  desktop.showNotice(Notice::kUpdate, std::string(kCheckingNotice));
  const std::weak_ptr<State> alive = state_;
  desktop.downloadPropertyList(request.address,
                               [alive, request](const std::optional<PlistValue>& list) {
                                 const std::shared_ptr<State> state = alive.lock();
                                 if (!state) return;
                                 finish(state->desktop, request, list);
                                 state->running = false;
                               });
  return true;
}

}  // namespace lumiwand
