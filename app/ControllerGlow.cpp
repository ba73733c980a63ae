#include "app/ControllerGlow.h"

#include <algorithm>

#include "backlight/LightController.h"
#include "window/model/GlowModel.h"

namespace lumiwand {

int controllerLightLevel(int keyboardLevel, bool bladeOn) {
  if (!bladeOn) return 0;
  const std::int64_t level = std::clamp(keyboardLevel, 0, kLightScaleMax);
  const std::int64_t above = kLightScaleMax - kControllerRestLevel;
  return kControllerRestLevel + static_cast<int>(level * above / kLightScaleMax);
}

std::optional<ControllerLightRequest> ControllerGlow::follow(Clock::time_point now,
                                                             int keyboardLevel, int fadeMs,
                                                             bool bladeOn) {
  const int level = controllerLightLevel(keyboardLevel, bladeOn);
  // Coming up to the rest level is the blade lighting, not a flash.
  if (level > lastLevel_ && level > kControllerRestLevel) {
    // The same spacing the window's glow keeps: starts a third of a second apart at least.
    constexpr std::chrono::milliseconds kSpacing{GlowModel::kMinFlashSpacingMs};
    if (lastRise_ && now - *lastRise_ < kSpacing) return std::nullopt;
    lastRise_ = now;
  }
  lastLevel_ = level;
  return ControllerLightRequest{level, fadeMs};
}

}  // namespace lumiwand
