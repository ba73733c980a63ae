#include <gtest/gtest.h>

#include <ostream>

#include "app/TickMath.h"

namespace lumiwand {
namespace {

struct TickCase {
  const char* name;
  MotionSample sample;
  std::int32_t macType;
  MotionHistory history;
  std::int32_t workingRoll;
  std::int32_t smallerDifference;
  std::int32_t jolt;
  Impact impact;
  bool swing;
  std::int32_t shownRoll;
};

void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

class TickTable : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickTable, ClassifiesTheSampleAgainstItsHistory) {
  const TickCase& c = GetParam();
  const TickResult r = computeTick(c.sample, c.macType, c.history);
  EXPECT_EQ(r.workingRoll, c.workingRoll);
  EXPECT_EQ(r.smallerDifference, c.smallerDifference);
  EXPECT_EQ(r.jolt, c.jolt);
  EXPECT_EQ(r.impact, c.impact);
  EXPECT_EQ(r.swing, c.swing);
  EXPECT_EQ(r.shownRoll, c.shownRoll);
  // The next tick compares against the shown roll, not the working one.
  EXPECT_EQ(r.next, (MotionHistory{c.shownRoll, 2 * c.sample[2], r.dRoll, r.dTilt}));
}

constexpr MotionHistory kZero{};
// A history whose previous differences are -j on both axes, so a still sample jolts by j.
constexpr MotionHistory joltOf(std::int32_t j) { return MotionHistory{0, 0, -j, -j}; }

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, TickTable, ::testing::Values(
  // Dead zone and limit of the working roll (the tilt axis is still, so nothing sounds).
  TickCase{"dead zone +8", {8, 0, 0}, 4, kZero, 0, 0, 0, Impact::kNone, false, 8},
  TickCase{"dead zone -8", {-8, 0, 0}, 4, kZero, 0, 0, 0, Impact::kNone, false, 248},
  TickCase{"just outside +9", {9, 0, 0}, 4, kZero, 9, 0, 0, Impact::kNone, false, 9},
  TickCase{"just outside -9", {-9, -1, 0}, 4, kZero, -9, 0, 0, Impact::kNone, false, -9},
  TickCase{"below limit 119", {119, 0, 0}, 4, kZero, 119, 0, 0, Impact::kNone, false, 119},
  TickCase{"below limit -119", {-119, -1, 0}, 4, kZero, -119, 0, 0, Impact::kNone, false, -119},
  TickCase{"limit 120", {120, 0, 0}, 4, kZero, 120, 0, 0, Impact::kNone, false, 120},
  TickCase{"limit 127", {127, 0, 0}, 4, kZero, 120, 0, 0, Impact::kNone, false, 127},
  TickCase{"limit -120 is positive", {-120, -1, 0}, 4, kZero, 120, 0, 0, Impact::kNone, false, -120},
  TickCase{"limit -128 is positive", {-128, -1, 0}, 4, kZero, 120, 0, 0, Impact::kNone, false, -128},
  // Equal magnitudes pick the tilt difference, with its sign.
  TickCase{"equal magnitudes", {15, 0, -7}, 4, MotionHistory{0, 1, 15, -15}, 15, -15, 0, Impact::kNone, false, 15},
  // Impacts on the single-weight class: hit above 128, strike from 91.
  TickCase{"class 4 jolt 90", {0, 0, 0}, 4, joltOf(90), 0, 0, 90, Impact::kNone, false, 0},
  TickCase{"class 4 jolt 91", {0, 0, 0}, 4, joltOf(91), 0, 0, 91, Impact::kStrike, false, 0},
  TickCase{"class 4 jolt 128", {0, 0, 0}, 4, joltOf(128), 0, 0, 128, Impact::kStrike, false, 0},
  TickCase{"class 4 jolt 129", {0, 0, 0}, 4, joltOf(129), 0, 0, 129, Impact::kHit, false, 0},
  // Double-weight classes: a hit from 65, and never a strike.
  TickCase{"class 1 jolt 64", {0, 0, 0}, 1, joltOf(64), 0, 0, 64, Impact::kNone, false, 0},
  TickCase{"class 1 jolt 65", {0, 0, 0}, 1, joltOf(65), 0, 0, 65, Impact::kHit, false, 0},
  TickCase{"class 3 jolt 64", {0, 0, 0}, 3, joltOf(64), 0, 0, 64, Impact::kNone, false, 0},
  TickCase{"class 3 jolt 100", {0, 0, 0}, 3, joltOf(100), 0, 0, 100, Impact::kHit, false, 0},
  // The jolt is the smaller of the two second differences.
  TickCase{"one-axis jolt", {0, 0, 0}, 4, MotionHistory{0, 0, -200, -3}, 0, 0, 3, Impact::kNone, false, 0},
  // Swing thresholds: magnitude 21 with multiplier 1, 11 with multiplier 2.
  TickCase{"class 4 swing 20", {20, 0, 10}, 4, MotionHistory{0, 0, 20, 20}, 20, 20, 0, Impact::kNone, false, 20},
  TickCase{"class 4 swing 21", {21, 0, 11}, 4, MotionHistory{0, 0, 21, 22}, 21, 21, 0, Impact::kNone, true, 21},
  TickCase{"class 1 swing 10", {10, 0, 5}, 1, MotionHistory{0, 0, 10, 10}, 10, 10, 0, Impact::kNone, false, 10},
  TickCase{"class 1 swing 11", {11, 0, 6}, 1, MotionHistory{0, 0, 11, 12}, 11, 11, 0, Impact::kNone, true, 11},
  TickCase{"large roll small tilt", {100, 0, 1}, 4, MotionHistory{0, 0, 100, 2}, 100, 2, 0, Impact::kNone, false, 100},
  TickCase{"small roll large tilt", {0, 0, 60}, 1, MotionHistory{0, 0, 0, 120}, 0, 0, 0, Impact::kNone, false, 0},
  // Shown roll folds the second value in.
  TickCase{"shown 5,0", {5, 0, 0}, 4, kZero, 0, 0, 0, Impact::kNone, false, 5},
  TickCase{"shown 5,-1", {5, -1, 0}, 4, kZero, 0, 0, 0, Impact::kNone, false, -251},
  TickCase{"shown -5,0", {-5, 0, 0}, 4, kZero, 0, 0, 0, Impact::kNone, false, 251},
  TickCase{"shown -5,-1", {-5, -1, 0}, 4, kZero, 0, 0, 0, Impact::kNone, false, -5},
  TickCase{"shown 0,-1", {0, -1, 0}, 4, kZero, 0, 0, 0, Impact::kNone, false, 0},
  TickCase{"shown -128,3", {-128, 3, 0}, 4, kZero, 120, 0, 0, Impact::kNone, false, 128},
  // The first tick compares with a zero history: a held tilt can swing.
  TickCase{"first tick held tilted", {40, 0, 30}, 4, kZero, 40, 40, 40, Impact::kNone, true, 40},
  // The extremes stay within 32 bits and classify sanely.
  TickCase{"extremes", {-128, 127, -128}, 1, MotionHistory{255, 254, -255, 254}, 120, -135, 120, Impact::kHit, true, 128}
));
// clang-format on

TEST(TickSequence, MachineAtRestKeepsShowingItsRoll) {
  // First value 5, second 0 on every tick: the working roll is 0 but the history keeps the
  // shown 5, so from the second tick on the roll difference is -5.
  MotionHistory history;
  for (int tick = 0; tick < 4; ++tick) {
    const TickResult r = computeTick({5, 0, 0}, 4, history);
    EXPECT_EQ(r.shownRoll, 5);
    EXPECT_EQ(r.dRoll, tick == 0 ? 0 : -5);
    EXPECT_EQ(r.impact, Impact::kNone);
    EXPECT_FALSE(r.swing);
    history = r.next;
  }
}

struct FlashCase {
  std::int32_t level;
  std::int32_t jolt;
  FlashPlan plan;
};

class FlashTable : public ::testing::TestWithParam<FlashCase> {};

TEST_P(FlashTable, TargetIsClampedAsUnsignedAndFallGrowsWithIt) {
  EXPECT_EQ(flashPlan(GetParam().level, GetParam().jolt), GetParam().plan);
}

INSTANTIATE_TEST_SUITE_P(
    FromDarkAndBeyond, FlashTable,
    ::testing::Values(FlashCase{0, 91, {50, 10, 153}}, FlashCase{0, 129, {1950, 10, 280}},
                      FlashCase{0, 171, {4050, 10, 420}}, FlashCase{0, 172, {4079, 10, 421}},
                      // A double-weight hit below the strike line sums negative: full light.
                      FlashCase{0, 65, {4079, 10, 421}}, FlashCase{0, 90, {0, 10, 150}},
                      // A failed read (-1) is taken as the level all the same.
                      FlashCase{-1, 91, {49, 10, 153}}, FlashCase{5000, 91, {4079, 10, 421}},
                      FlashCase{4000, 100, {4079, 10, 421}}));

}  // namespace
}  // namespace lumiwand
