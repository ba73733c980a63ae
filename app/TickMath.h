#pragma once

#include <array>
#include <cstdint>

#include "platform/Impact.h"

namespace lumiwand {

// The arithmetic of one motion tick, kept apart from timers and widgets so that a table of
// cases can pin it down. The numbers are the instrument's tuning: the dead zone, the +120
// limit (also for negative rolls), the shown-roll correction and the unsigned limit of the
// flash target are all deliberate and must not be "tidied".

using MotionSample = std::array<std::int32_t, 3>;

struct MotionHistory {
  std::int32_t roll2 = 0;
  std::int32_t tilt2 = 0;
  std::int32_t rollD2 = 0;
  std::int32_t tiltD2 = 0;
  bool operator==(const MotionHistory&) const = default;
};

struct TickResult {
  std::int32_t multiplier = 0;
  std::int32_t tilt = 0;
  std::int32_t workingRoll = 0;
  std::int32_t dRoll = 0;
  std::int32_t dTilt = 0;
  std::int32_t smallerDifference = 0;  // signed, as the swing readout shows it
  std::int32_t swingMagnitude = 0;
  std::int32_t jolt = 0;
  Impact impact = Impact::kNone;
  bool swing = false;
  std::int32_t shownRoll = 0;
  MotionHistory next;  // the history the following tick compares against
};

inline constexpr std::int32_t kRollDeadZone = 8;
inline constexpr std::int32_t kRollLimit = 120;
inline constexpr std::int32_t kHitThreshold = 128;    // multiplier x jolt above this
inline constexpr std::int32_t kStrikeThreshold = 90;  // jolt above this (not weighted)
inline constexpr std::int32_t kSwingThreshold = 20;   // multiplier x swing magnitude above this

std::int32_t multiplierFor(std::int32_t macType);
std::int32_t workingRoll(std::int32_t firstValue);
std::int32_t shownRoll(std::int32_t firstValue, std::int32_t secondValue);
TickResult computeTick(const MotionSample& sample, std::int32_t macType,
                       const MotionHistory& history);

// The keyboard flash after a strike or hit: up to the target quickly, then back to dark over
// a time that grows with the target.
inline constexpr std::int32_t kFlashMaxLevel = 4079;
inline constexpr std::int32_t kFlashGainPerJolt = 50;
inline constexpr std::int32_t kFlashRiseMs = 10;
inline constexpr std::int32_t kFlashFallBaseMs = 150;
inline constexpr std::uint32_t kFlashFallDivisor = 15;
inline constexpr std::int32_t kQuietFadeMs = 500;

struct FlashPlan {
  std::int32_t target = 0;
  std::int32_t riseMs = kFlashRiseMs;
  std::int32_t fallMs = 0;
  bool operator==(const FlashPlan&) const = default;
};

FlashPlan flashPlan(std::int32_t currentLevel, std::int32_t jolt);

}  // namespace lumiwand
