#include "backlight/LightScale.h"

#include <algorithm>
#include <cstdint>

#include "backlight/LightController.h"

namespace lumiwand {
namespace {

constexpr int kLowestLitDeviceLevel = 1;

// Rounds numerator / denominator to the nearest integer, halves away from zero.
std::int64_t divideRounded(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t half = denominator / 2;
  return numerator >= 0 ? (numerator + half) / denominator : (numerator - half) / denominator;
}

}  // namespace

int scaleToDevice(int level, int maxBrightness) {
  if (maxBrightness <= 0) return 0;
  const std::int64_t pinned = std::clamp(level, 0, kLightScaleMax);
  const auto deviceLevel = static_cast<int>(divideRounded(pinned * maxBrightness, kLightScaleMax));
  // A light with two or three levels would round every dim flash to dark and never blink.
  return pinned > 0 ? std::max(deviceLevel, kLowestLitDeviceLevel) : deviceLevel;
}

int deviceToScale(int deviceLevel, int maxBrightness) {
  if (maxBrightness <= 0) return 0;
  const std::int64_t scaled =
      divideRounded(static_cast<std::int64_t>(deviceLevel) * kLightScaleMax, maxBrightness);
  return static_cast<int>(std::clamp<std::int64_t>(scaled, INT32_MIN, INT32_MAX));
}

}  // namespace lumiwand
