#include "app/TickMath.h"

#include <algorithm>
#include <cstdlib>

#include "motion/MachineClass.h"

namespace lumiwand {

std::int32_t multiplierFor(std::int32_t macType) { return macType == kMachineClassSmc ? 1 : 2; }

std::int32_t workingRoll(std::int32_t firstValue) {
  if (firstValue >= -kRollDeadZone && firstValue <= kRollDeadZone) return 0;
  // A strong roll either way counts as the positive limit.
  if (std::abs(firstValue) >= kRollLimit) return kRollLimit;
  return firstValue;
}

std::int32_t shownRoll(std::int32_t firstValue, std::int32_t secondValue) {
  // The second value carries the first one's high byte on some sensors; fold the two into one
  // signed roll for display.
  constexpr std::int32_t kByteRange = 256;
  if (secondValue == -1 && firstValue >= 1) return firstValue - kByteRange;
  if (secondValue != -1 && firstValue <= -1) return firstValue + kByteRange;
  return firstValue;
}

TickResult computeTick(const MotionSample& sample, std::int32_t macType,
                       const MotionHistory& history) {
  TickResult r;
  r.multiplier = multiplierFor(macType);
  r.tilt = 2 * sample[2];
  r.workingRoll = workingRoll(sample[0]);
  r.dRoll = r.workingRoll - history.roll2;
  r.dTilt = r.tilt - history.tilt2;
  // Equal magnitudes resolve to the tilt difference.
  r.smallerDifference = std::abs(r.dRoll) < std::abs(r.dTilt) ? r.dRoll : r.dTilt;
  r.swingMagnitude = std::min(std::abs(r.dRoll), std::abs(r.dTilt));
  r.jolt = std::min(std::abs(r.dRoll - history.rollD2), std::abs(r.dTilt - history.tiltD2));

  if (r.multiplier * r.jolt > kHitThreshold) {
    r.impact = Impact::kHit;
  } else if (r.jolt > kStrikeThreshold) {
    r.impact = Impact::kStrike;
  }
  r.swing = r.multiplier * r.swingMagnitude > kSwingThreshold;
  r.shownRoll = shownRoll(sample[0], sample[1]);
  r.next = MotionHistory{r.shownRoll, r.tilt, r.dRoll, r.dTilt};
  return r;
}

FlashPlan flashPlan(std::int32_t currentLevel, std::int32_t jolt) {
  // Two's-complement sum, then read as unsigned: a negative sum lands above the limit and is
  // clamped to full brightness rather than to dark.
  const std::uint32_t sum = static_cast<std::uint32_t>(currentLevel) +
                            static_cast<std::uint32_t>(kFlashGainPerJolt) *
                                static_cast<std::uint32_t>(jolt - kStrikeThreshold);
  const std::uint32_t target = std::min(sum, static_cast<std::uint32_t>(kFlashMaxLevel));
  FlashPlan plan;
  plan.target = static_cast<std::int32_t>(target);
  plan.fallMs = static_cast<std::int32_t>(target / kFlashFallDivisor) + kFlashFallBaseMs;
  return plan;
}

}  // namespace lumiwand
