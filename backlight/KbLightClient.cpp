#include "backlight/KbLightClient.h"

#include <array>
#include <cstdint>

#include "backlight/LightResult.h"
#include "platform/Log.h"

namespace lumiwand {
namespace {

// The leading input of every request selects the keyboard light on the controller.
constexpr std::int32_t kKeyboardLight = 0;

constexpr char kNoLightMessage[] = "failed to find ambient light sensor";
constexpr char kOpenFailedMessage[] = "IOServiceOpen:";

}  // namespace

KbLightClient::KbLightClient(Opener open, LogSink& messages, Clock now, LightWords words)
    : open_(std::move(open)), messages_(messages), now_(std::move(now)), words_(std::move(words)) {
  if (!now_) now_ = [] { return std::chrono::steady_clock::now(); };
}

KbLightClient::~KbLightClient() = default;

int KbLightClient::init() {
  if (isInit_ || isClosed_) return isValid_ && !isClosed_ ? kLightTaken : kLightUnavailable;
  // Set first: whatever happens below, there is never a second attempt.
  isInit_ = true;
  LightOpenResult result = open_ ? open_() : LightOpenResult::notFound();
  if (!result.found) {
    lightError(messages_, kNoLightMessage, LightStatus::success());
    return kLightUnavailable;
  }
  if (!result.controller) {
    lightError(messages_, kOpenFailedMessage, result.status);
    return kLightUnavailable;
  }
  connection_ = std::move(result.controller);
  isValid_ = true;
  return kLightTaken;
}

int KbLightClient::get() {
  if (init() == kLightUnavailable) return kLightUnavailable;
  const std::array<std::int32_t, 1> inputs{kKeyboardLight};
  std::array<std::int32_t, 1> outputs{0};
  const LightStatus status = connection_->callMethod(LightMethod::kReadLevel, inputs, outputs);
  watchHealth(status);
  return answer(status, outputs[0]);
}

int KbLightClient::set(int level, int fadeMs) {
  if (init() == kLightUnavailable) return kLightUnavailable;
  std::array<std::int32_t, 1> dropped{0};
  LightStatus status;
  if (fadeMs > 0) {
    const std::array<std::int32_t, 3> inputs{kKeyboardLight, level, fadeMs};
    status = connection_->callMethod(LightMethod::kFadeToLevel, inputs, dropped);
  } else {
    const std::array<std::int32_t, 2> inputs{kKeyboardLight, level};
    status = connection_->callMethod(LightMethod::kSetLevel, inputs, dropped);
  }
  watchHealth(status);
  return answer(status, kLightTaken);
}

int KbLightClient::answer(const LightStatus& status, int answerWhenTaken) {
  if (status.ok()) return answerWhenTaken;
  // A busy light is not worth a message: the next tick asks again.
  if (status.busy()) return kLightUnavailable;
  lightError(messages_, words_.requestFailed, status);
  return kLightFailed;
}

std::string KbLightClient::backendName() const {
  return connection_ ? connection_->name() : std::string();
}

void KbLightClient::setLog(LogLine log) { log_ = std::move(log); }

void KbLightClient::close(std::chrono::milliseconds deadline) {
  isClosed_ = true;
  if (!connection_) return;
  connection_->close(deadline);
  // Its D-Bus link goes now too, while the machinery under it still runs.
  connection_.reset();
}

void KbLightClient::watchHealth(const LightStatus& status) {
  const bool silent = !connection_->responsiveness().answering;
  const bool refused = !status.ok() && !status.busy();
  // Busy from a light that answers says nothing either way: the next request asks again.
  if (!silent && !refused && !status.ok()) return;
  if (health_.note(silent || refused, now_()) == OutageWatch::Change::kNone) return;
  const std::string light = words_.label + " (" + connection_->name() + ")";
  if (!health_.inOutage()) {
    log(light + " answers again");
  } else if (silent) {
    log(light + " stopped answering; it is asked again less often until it answers");
  } else {
    // Refused requests are not held back: every flash still asks, and any it takes shows.
    log(light + " refuses requests; every flash still asks it, and what it refuses does not show");
  }
}

void KbLightClient::log(const std::string& line) {
  if (log_) {
    log_(line);
  } else {
    messages_.write(LogMessage{.level = LogLevel::kWarning,
                               .stream = LogStream::kSystemLog,
                               .topic = "light",
                               .text = line});
  }
}

}  // namespace lumiwand
