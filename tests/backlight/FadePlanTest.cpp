#include <gtest/gtest.h>

#include <ostream>

#include "backlight/FadePlan.h"
#include "backlight/LightScale.h"

namespace lumiwand {
namespace {

using std::chrono::milliseconds;

struct ScaleCase {
  int maxBrightness;
  int level;
  int deviceLevel;
};

std::ostream& operator<<(std::ostream& out, const ScaleCase& c) {
  return out << "max " << c.maxBrightness << " level " << c.level << " device " << c.deviceLevel;
}

class ScaleToDeviceTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleToDeviceTest, MapsLinearlyRoundingToTheNearestStep) {
  EXPECT_EQ(scaleToDevice(GetParam().level, GetParam().maxBrightness), GetParam().deviceLevel);
}

INSTANTIATE_TEST_SUITE_P(Table, ScaleToDeviceTest,
                         ::testing::Values(ScaleCase{255, 0, 0}, ScaleCase{255, 4095, 255},
                                           ScaleCase{255, 2048, 128},  // 127.53
                                           ScaleCase{255, 4079, 254},  // 254.00
                                           ScaleCase{255, 9, 1},       // 0.560
                                           ScaleCase{2, 1024, 1},      // 0.5001
                                           ScaleCase{2, 3071, 1},      // 1.4999
                                           ScaleCase{2, 3072, 2},      // 1.5003
                                           ScaleCase{2, 90000, 2},     // above the scale
                                           ScaleCase{255, -40, 0},     // below the scale
                                           ScaleCase{0, 4095, 0}));    // a device without levels

class DeviceToScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(DeviceToScaleTest, MapsBackLinearlyRoundingToTheNearestLevel) {
  EXPECT_EQ(deviceToScale(GetParam().deviceLevel, GetParam().maxBrightness), GetParam().level);
}

INSTANTIATE_TEST_SUITE_P(Table, DeviceToScaleTest,
                         ::testing::Values(ScaleCase{255, 0, 0}, ScaleCase{255, 4095, 255},
                                           ScaleCase{255, 2056, 128},  // 2055.5
                                           ScaleCase{2, 2048, 1},      // 2047.5
                                           ScaleCase{2, 4095, 2}, ScaleCase{3, 1365, 1},
                                           ScaleCase{255, 4111, 256}));  // off range: as is

// A flash asks for a level well below full; a light with few levels must still leave dark, or it
// never blinks at all.
TEST(LightScaleTest, AnyLevelAboveDarkLightsTheLowestStep) {
  for (int maxBrightness : {1, 2, 3, 255}) {
    for (int level : {1, 8, 500, 1023}) {
      EXPECT_GE(scaleToDevice(level, maxBrightness), 1)
          << "max " << maxBrightness << " level " << level;
    }
    EXPECT_EQ(scaleToDevice(0, maxBrightness), 0) << "max " << maxBrightness;
  }
}

// Devices with no more levels than the scale lose none of them on the way there and back.
TEST(LightScaleTest, EveryDeviceLevelSurvivesTheRoundTrip) {
  for (int maxBrightness : {1, 2, 3, 100, 255, 4095}) {
    for (int deviceLevel = 0; deviceLevel <= maxBrightness; ++deviceLevel) {
      ASSERT_EQ(scaleToDevice(deviceToScale(deviceLevel, maxBrightness), maxBrightness),
                deviceLevel)
          << "max " << maxBrightness;
    }
  }
}

TEST(FadePlanTest, NothingToDoWhenTheLevelIsThere) {
  EXPECT_TRUE(planFade(7, 7, milliseconds(500)).empty());
}

struct ShortFadeCase {
  int from;
  int to;
  int durationMs;
  int atMs;
};

std::ostream& operator<<(std::ostream& out, const ShortFadeCase& c) {
  return out << c.from << " to " << c.to << " in " << c.durationMs << " ms";
}

class ShortFadeTest : public ::testing::TestWithParam<ShortFadeCase> {};

// The rise of a flash lasts 10 ms: shorter than one step, so it lands at once. A fall of one step
// holds the light until its time is up, so a light with one level blinks for the whole fall.
TEST_P(ShortFadeTest, LandsInOneWrite) {
  const auto plan = planFade(GetParam().from, GetParam().to, milliseconds(GetParam().durationMs));
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].at, milliseconds(GetParam().atMs));
  EXPECT_EQ(plan[0].deviceLevel, GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Table, ShortFadeTest,
                         ::testing::Values(ShortFadeCase{0, 255, 10, 0},
                                           ShortFadeCase{255, 0, 1, 1}, ShortFadeCase{0, 255, 0, 0},
                                           ShortFadeCase{3, 0, -20, 0},
                                           ShortFadeCase{0, 1, 5000, 0},
                                           ShortFadeCase{1, 0, 183, 183}));

struct FadeCase {
  int from;
  int to;
  int durationMs;
  std::size_t steps;
};

std::ostream& operator<<(std::ostream& out, const FadeCase& c) {
  return out << c.from << " to " << c.to << " in " << c.durationMs << " ms";
}

class FadePlanShapeTest : public ::testing::TestWithParam<FadeCase> {};

TEST_P(FadePlanShapeTest, SpreadsDistinctStepsWithinTheRateFromStartToTarget) {
  const FadeCase c = GetParam();
  const auto plan = planFade(c.from, c.to, milliseconds(c.durationMs));
  ASSERT_EQ(plan.size(), c.steps);
  EXPECT_EQ(plan.front().at, milliseconds(0));
  EXPECT_EQ(plan.back().at, milliseconds(c.durationMs));
  EXPECT_EQ(plan.back().deviceLevel, c.to);
  const milliseconds shortestGap(1000 / kMaxFadeStepsPerSecond);
  int previous = c.from;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    EXPECT_NE(plan[i].deviceLevel, previous) << "step " << i << " writes nothing new";
    EXPECT_EQ(plan[i].deviceLevel > previous, c.to > c.from) << "step " << i << " turns back";
    if (i > 0) {
      EXPECT_GE(plan[i].at - plan[i - 1].at, shortestGap) << "step " << i;
    }
    previous = plan[i].deviceLevel;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FadePlanShapeTest,
                         ::testing::Values(FadeCase{0, 255, 500, 31},  // the rate limits it
                                           FadeCase{255, 0, 150,
                                                    10},  // the shortest fall of a flash
                                           FadeCase{200, 3, 421, 26},  // the longest one
                                           FadeCase{0, 2, 1000, 2},    // few levels, few writes
                                           FadeCase{2, 0, 500, 2}, FadeCase{0, 4095, 10000, 601}));

}  // namespace
}  // namespace lumiwand
