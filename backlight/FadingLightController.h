#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "backlight/LedDevice.h"
#include "backlight/LightController.h"
#include "backlight/LightWorker.h"

namespace lumiwand {

// A light controller over one LED without a hardware fade, on the controller's 0..4095 scale.
// Every device call happens on the LED's worker, so a request is answered at once whatever the
// device does: taken, busy while the device does not answer, or the failure of an earlier call.
class FadingLightController final : public LightController {
 public:
  // Long enough for a call in flight to time out and the start level to be written back.
  static constexpr std::chrono::milliseconds kCloseDeadline{1500};

  // The controller with its worker running; refused, with one reason, when the system gives
  // the worker no thread.
  static LightOpenResult open(std::unique_ptr<LedDevice> device, LightPacing pacing = {},
                              std::unique_ptr<SharedLightLevel> sharedLevel = nullptr);
  ~FadingLightController() override;

  FadingLightController(const FadingLightController&) = delete;
  FadingLightController& operator=(const FadingLightController&) = delete;

  LightStatus callMethod(LightMethod method, std::span<const std::int32_t> inputs,
                         std::span<std::int32_t> outputs) override;
  std::string name() const override;
  void close(std::chrono::milliseconds deadline) override;
  LightResponsiveness responsiveness() const override;

 private:
  explicit FadingLightController(std::shared_ptr<LightWorker> worker);

  std::shared_ptr<LightWorker> worker_;
};

}  // namespace lumiwand
