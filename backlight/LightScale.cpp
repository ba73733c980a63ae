#include "backlight/LightScale.h"

#include <algorithm>
#include <cstdint>

#include "backlight/LightController.h"

namespace lumiwand {
namespace {

// Rounds numerator / denominator to the nearest integer, halves away from zero.
std::int64_t divideRounded(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t half = denominator / 2;
  return numerator >= 0 ? (numerator + half) / denominator : (numerator - half) / denominator;
}

}  // namespace

int scaleToDevice(int level, int maxBrightness) {
  if (maxBrightness <= 0) return 0;
  const std::int64_t pinned = std::clamp(level, 0, kLightScaleMax);
  return static_cast<int>(divideRounded(pinned * maxBrightness, kLightScaleMax));
}

int deviceToScale(int deviceLevel, int maxBrightness) {
  if (maxBrightness <= 0) return 0;
  const std::int64_t scaled =
      divideRounded(static_cast<std::int64_t>(deviceLevel) * kLightScaleMax, maxBrightness);
  return static_cast<int>(std::clamp<std::int64_t>(scaled, INT32_MIN, INT32_MAX));
}

}  // namespace lumiwand
