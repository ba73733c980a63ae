/*
 * Turns scalar requests into calls on a LightWorker, converting between the 0..4095 scale and the
 * device's own levels on the way. The opening starts the worker first, so a controller exists only
 * with a worker behind it. Requests with the wrong number of inputs or outputs are answered with
 * EINVAL and do not reach the worker.
 */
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

LightOpenResult FadingLightController::open(std::unique_ptr<LedDevice> device, LightPacing pacing,
                                            std::unique_ptr<SharedLightLevel> sharedLevel) {
  LightStatus why;
  std::shared_ptr<LightWorker> worker =
      LightWorker::start(std::move(device), pacing, std::move(sharedLevel), why);
  if (!worker) return LightOpenResult::refused(std::move(why));
  // The constructor is private, which std::make_unique could not reach, hence the plain new.
  return LightOpenResult::opened(
      std::unique_ptr<FadingLightController>(new FadingLightController(std::move(worker))));
}

FadingLightController::FadingLightController(std::shared_ptr<LightWorker> worker)
    : worker_(std::move(worker)) {}

// A controller that was closed and is then destroyed stops its worker twice, so stop has to accept
// a repeated call.
FadingLightController::~FadingLightController() { worker_->stop(kCloseDeadline); }

std::string FadingLightController::name() const { return worker_->name(); }

void FadingLightController::close(std::chrono::milliseconds deadline) { worker_->stop(deadline); }

LightResponsiveness FadingLightController::responsiveness() const {
  return worker_->responsiveness();
}

LightStatus FadingLightController::callMethod(LightMethod method,
                                              std::span<const std::int32_t> inputs,
                                              std::span<std::int32_t> outputs) {
  if (outputs.size() != kOutputs) return LightStatus::error(EINVAL, "one output expected");
  const int maxBrightness = worker_->maxBrightness();
  switch (method) {
    case LightMethod::kReadLevel: {
      // Leaving the switch here ends in the EINVAL below, as it does for the other methods.
      if (inputs.size() != kReadInputs) break;
      int deviceLevel = 0;
      LightStatus status = worker_->requestRead(deviceLevel);
      // Written only on success, so a failed read leaves the caller's value alone. With a maximum
      // of 3, device level 2 reads as 2730.
      if (status.ok()) outputs[0] = deviceToScale(deviceLevel, maxBrightness);
      return status;
    }
    case LightMethod::kSetLevel:
      if (inputs.size() != kSetInputs) break;
      // With a maximum of 3, level 100 rounds to 0 but is raised to 1, so only a level of 0 or
      // less turns the light dark.
      return worker_->requestSet(scaleToDevice(inputs[kLevelInput], maxBrightness));
    case LightMethod::kFadeToLevel:
      if (inputs.size() != kFadeInputs) break;
      return worker_->requestFade(scaleToDevice(inputs[kLevelInput], maxBrightness),
                                  std::chrono::milliseconds(inputs[kFadeTimeInput]));
  }
  return LightStatus::error(EINVAL, "unknown request");
}

}  // namespace lumiwand
