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
  std::unique_ptr<Timer> noticeExpiry{};  // takes the failed check's notice down
};

namespace {

// What one check asked for; the answer is read against it when it arrives.
struct CheckRequest {
  std::string address;
  std::string bundleId;
  std::string own;
};

void logNoVersionInfo(Desktop& desktop, const std::string& address) {
  desktop.log(std::string(kNoVersionInfoLine));
  desktop.log(std::string(kVersionUrlLinePrefix) + address);
}

// The failed check's notice, for a few seconds.
void showUnreachable(const std::shared_ptr<UpdateCheck::State>& state) {
  state->desktop.showNotice(Notice::kUpdate, std::string(kUnreachableNotice));
  if (state->noticeExpiry) state->noticeExpiry->invalidate();
  const std::weak_ptr<UpdateCheck::State> alive = state;
  // The timer ends itself when it fires; it is let go with the next notice or with the check,
  // never from within its own call.
  state->noticeExpiry = state->desktop.scheduleRepeatingTimer(kUnreachableNoticeTime, [alive] {
    const std::shared_ptr<UpdateCheck::State> held = alive.lock();
    if (!held) return;
    held->noticeExpiry->invalidate();
    held->desktop.showNotice(Notice::kUpdate, {});
  });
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

void finish(const std::shared_ptr<UpdateCheck::State>& state, const CheckRequest& request,
            const std::optional<PlistValue>& list) {
  Desktop& desktop = state->desktop;
  const std::optional<VersionEntry> entry =
      list ? findVersionEntry(*list, request.bundleId) : std::nullopt;
  if (!entry) {
    showUnreachable(state);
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
    showUnreachable(state_);
    logNoVersionInfo(desktop, request.address);
    return true;
  }

  state_->running = true;
  if (state_->noticeExpiry) state_->noticeExpiry->invalidate();
  desktop.showUpdateCheckRunning(true);
  desktop.showNotice(Notice::kUpdate, std::string(kCheckingNotice));
  const std::weak_ptr<State> alive = state_;
  desktop.downloadPropertyList(request.address,
                               [alive, request](const std::optional<PlistValue>& list) {
                                 const std::shared_ptr<State> state = alive.lock();
                                 if (!state) return;
                                 // The alert waits for the user; the menu item stays off
                                 // until it is answered.
                                 finish(state, request, list);
                                 state->running = false;
                                 state->desktop.showUpdateCheckRunning(false);
                               });
  return true;
}

}  // namespace lumiwand
