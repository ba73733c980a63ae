#include "backlight/KbLightClient.h"

#include <array>
#include <cstdint>

namespace lumiwand {
namespace {

// The leading input of every request selects the keyboard light on the controller.
constexpr std::int32_t kKeyboardLight = 0;

constexpr char kNoLightMessage[] = "failed to find ambient light sensor";
constexpr char kOpenFailedMessage[] = "IOServiceOpen:";
constexpr char kRequestFailedMessage[] = "I/O Kit error:";

constexpr int kUnavailable = 0;
constexpr int kRequestFailed = -1;
constexpr int kRequestTaken = 1;

}  // namespace

KbLightClient::KbLightClient(Opener open, LogSink& messages)
    : open_(std::move(open)), messages_(messages) {}

int KbLightClient::init() {
  if (isInit_) return isValid_ ? 1 : 0;
  // Set first: whatever happens below, there is never a second attempt.
  isInit_ = true;
  LightOpenResult result = open_ ? open_() : LightOpenResult::notFound();
  if (!result.found) {
    lightError(messages_, kNoLightMessage, LightStatus::success());
    return 0;
  }
  if (!result.controller) {
    lightError(messages_, kOpenFailedMessage, result.status);
    return 0;
  }
  connection_ = std::move(result.controller);
  isValid_ = true;
  return 1;
}

int KbLightClient::get() {
  if (init() == 0) return kUnavailable;
  const std::array<std::int32_t, 1> inputs{kKeyboardLight};
  std::array<std::int32_t, 1> outputs{0};
  const LightStatus status = connection_->callMethod(LightMethod::kReadLevel, inputs, outputs);
  return answer(status, outputs[0]);
}

int KbLightClient::set(int level, int fadeMs) {
  if (init() == 0) return kUnavailable;
  std::array<std::int32_t, 1> dropped{0};
  LightStatus status;
  if (fadeMs > 0) {
    const std::array<std::int32_t, 3> inputs{kKeyboardLight, level, fadeMs};
    status = connection_->callMethod(LightMethod::kFadeToLevel, inputs, dropped);
  } else {
    const std::array<std::int32_t, 2> inputs{kKeyboardLight, level};
    status = connection_->callMethod(LightMethod::kSetLevel, inputs, dropped);
  }
  return answer(status, kRequestTaken);
}

int KbLightClient::answer(const LightStatus& status, int answerWhenTaken) {
  if (status.ok()) return answerWhenTaken;
  // A busy light is not worth a message: the next tick asks again.
  if (status.busy()) return kUnavailable;
  lightError(messages_, kRequestFailedMessage, status);
  return kRequestFailed;
}

std::string KbLightClient::backendName() const {
  return connection_ ? connection_->name() : std::string();
}

}  // namespace lumiwand
