#pragma once

#include <cstdint>

#include "app/TickMath.h"

// The controller's rumble after a strike or hit, following the keyboard flash the same tick
// computes: the brighter the flash, the stronger and longer the rumble. The flash's level is
// taken in a few steps, so a controller holds only a handful of distinct effects (each uploaded
// once, then played by id) however the jolts vary.
namespace lumiwand {

inline constexpr std::int32_t kRumbleSteps = 4;
inline constexpr std::uint32_t kRumbleFullStrength = 0xffff;

struct RumblePlan {
  bool play = false;
  std::uint16_t strong = 0;  // the heavy motor: hits only
  std::uint16_t weak = 0;    // the light motor: strikes and hits
  std::uint16_t lengthMs = 0;
  bool operator==(const RumblePlan&) const = default;
};

// Nothing for a tick without a strike or hit (a swing does not rumble).
RumblePlan rumblePlan(Impact impact, const FlashPlan& flash);

}  // namespace lumiwand
