#include "app/RumblePlan.h"

#include <algorithm>

namespace lumiwand {

RumblePlan rumblePlan(Impact impact, const FlashPlan& flash) {
  RumblePlan plan;
  if (impact == Impact::kNone) return plan;
  // Every strike is felt: the faintest flash still takes the first step.
  const std::int32_t target = std::clamp(flash.target, 0, kFlashMaxLevel);
  const std::int32_t step =
      std::max(1, (target * kRumbleSteps + kFlashMaxLevel - 1) / kFlashMaxLevel);
  const auto strength =
      static_cast<std::uint16_t>(kRumbleFullStrength * static_cast<std::uint32_t>(step) /
                                 static_cast<std::uint32_t>(kRumbleSteps));
  // As long as the flash of the step's level lasts: its rise and its fall.
  const auto steppedTarget = static_cast<std::uint32_t>(step * kFlashMaxLevel / kRumbleSteps);
  plan.play = true;
  plan.weak = strength;
  plan.strong = impact == Impact::kHit ? strength : 0;
  plan.lengthMs = static_cast<std::uint16_t>(kFlashRiseMs + kFlashFallBaseMs +
                                             steppedTarget / kFlashFallDivisor);
  return plan;
}

}  // namespace lumiwand
