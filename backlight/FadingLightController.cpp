#include "backlight/FadingLightController.h"

#include "backlight/LightScale.h"

namespace lumiwand {
namespace {

constexpr std::size_t kReadInputs = 1;
constexpr std::size_t kSetInputs = 2;
constexpr std::size_t kFadeInputs = 3;
constexpr std::size_t kOutputs = 1;
constexpr std::size_t kLevelInput = 1;
constexpr std::size_t kFadeTimeInput = 2;

}  // namespace

FadingLightController::FadingLightController(std::unique_ptr<LedDevice> device)
    : device_(std::move(device)), worker_([this] { runWorker(); }) {}

FadingLightController::~FadingLightController() {
  {
    std::lock_guard state(stateMutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

std::string FadingLightController::name() const { return device_->name(); }

LightStatus FadingLightController::callMethod(LightMethod method,
                                              std::span<const std::int32_t> inputs,
                                              std::span<std::int32_t> outputs) {
  if (outputs.size() != kOutputs) return LightStatus::error(EINVAL, "one output expected");
  switch (method) {
    case LightMethod::kReadLevel:
      if (inputs.size() != kReadInputs) break;
      return readLevel(outputs[0]);
    case LightMethod::kSetLevel:
      if (inputs.size() != kSetInputs) break;
      return setLevel(inputs[kLevelInput]);
    case LightMethod::kFadeToLevel:
      if (inputs.size() != kFadeInputs) break;
      return fadeTo(inputs[kLevelInput], inputs[kFadeTimeInput]);
  }
  return LightStatus::error(EINVAL, "unknown request");
}

LightStatus FadingLightController::readLevel(std::int32_t& level) {
  std::lock_guard device(deviceMutex_);
  int deviceLevel = 0;
  LightStatus status = device_->read(deviceLevel);
  if (status.ok()) level = deviceToScale(deviceLevel, device_->maxBrightness());
  return status;
}

LightStatus FadingLightController::setLevel(int level) {
  std::lock_guard device(deviceMutex_);
  cancelFade();
  return device_->write(scaleToDevice(level, device_->maxBrightness()));
}

LightStatus FadingLightController::fadeTo(int level, int fadeMs) {
  const Clock::time_point requested = Clock::now();
  std::lock_guard device(deviceMutex_);
  cancelFade();
  // Start from what the device shows now: the user may have changed it with a key.
  int current = 0;
  LightStatus status = device_->read(current);
  if (!status.ok()) return status;
  std::vector<FadeStep> plan = planFade(current, scaleToDevice(level, device_->maxBrightness()),
                                        std::chrono::milliseconds(fadeMs));
  if (plan.empty()) return status;
  status = device_->write(plan.front().deviceLevel);
  if (!status.ok() || plan.size() == 1) return status;
  {
    std::lock_guard state(stateMutex_);
    plan_ = std::move(plan);
    nextStep_ = 1;
    fadeStart_ = requested;
  }
  wake_.notify_all();
  return status;
}

void FadingLightController::cancelFade() {
  std::lock_guard state(stateMutex_);
  ++generation_;
  plan_.clear();
  nextStep_ = 0;
}

void FadingLightController::runWorker() {
  std::unique_lock state(stateMutex_);
  while (!stopping_) {
    if (nextStep_ >= plan_.size()) {
      wake_.wait(state);
      continue;
    }
    const Clock::time_point due = fadeStart_ + plan_[nextStep_].at;
    if (Clock::now() < due) {
      wake_.wait_until(state, due);
      continue;
    }
    writeNextStep(state);
  }
}

void FadingLightController::writeNextStep(std::unique_lock<std::mutex>& state) {
  const FadeStep step = plan_[nextStep_];
  const std::uint64_t generation = generation_;
  state.unlock();
  LightStatus status;
  bool written = false;
  {
    std::lock_guard device(deviceMutex_);
    bool stillCurrent = false;
    {
      std::lock_guard check(stateMutex_);
      stillCurrent = generation == generation_ && !stopping_;
    }
    // A request that came in meanwhile owns the light now; this step is stale.
    if (stillCurrent) {
      status = device_->write(step.deviceLevel);
      written = true;
    }
  }
  state.lock();
  if (!written || generation != generation_) return;
  // A busy device skips a step, the next one carries the level on; a device that
  // refuses or went away ends the fade, and the next request reports it.
  if (status.ok() || status.busy()) {
    ++nextStep_;
  } else {
    plan_.clear();
    nextStep_ = 0;
  }
}

}  // namespace lumiwand
