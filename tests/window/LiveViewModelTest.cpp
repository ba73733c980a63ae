// The live view's pure parts: the plot's ten-second window and the glow's level over time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "window/model/GlowModel.h"
#include "window/model/MotionPlotModel.h"

namespace lumiwand {
namespace {

using ::testing::ElementsAre;

MotionFrame frame(std::int32_t roll, bool swung = false, Impact impact = Impact::kNone) {
  MotionFrame f;
  f.roll = roll;
  f.swung = swung;
  f.impact = impact;
  f.lines = GestureLines{10, 90, 64};
  return f;
}

TEST(MotionPlotModel, KeepsTheLastHundredTicksOldestFirst) {
  MotionPlotModel model;
  EXPECT_TRUE(model.empty());
  for (int i = 0; i < 250; ++i) model.push(frame(i));
  ASSERT_EQ(model.size(), MotionPlotModel::kCapacity);
  EXPECT_EQ(model.at(0).roll, 150);
  EXPECT_EQ(model.latest().roll, 249);
  for (std::size_t i = 1; i < model.size(); ++i) {
    ASSERT_EQ(model.at(i).roll, model.at(i - 1).roll + 1) << i;
  }
}

TEST(MotionPlotModel, MarksEveryGestureByKindAndScrollsThemWithTheTicks) {
  MotionPlotModel model;
  model.push(frame(0, true));
  model.push(frame(0, true, Impact::kHit));  // a tick may both swing and hit
  model.push(frame(0, false, Impact::kStrike));
  model.push(frame(0));
  EXPECT_THAT(model.marks(),
              ElementsAre(PlotMark{0, MarkKind::kSwing}, PlotMark{1, MarkKind::kSwing},
                          PlotMark{1, MarkKind::kHit}, PlotMark{2, MarkKind::kStrike}));
  for (int i = 0; i < 97; ++i) model.push(frame(0));
  // One tick scrolled out: the first swing is gone, the tick that swung and hit is the oldest.
  EXPECT_THAT(model.marks(), ElementsAre(PlotMark{0, MarkKind::kSwing}, PlotMark{0, MarkKind::kHit},
                                         PlotMark{1, MarkKind::kStrike}));
}

TEST(MotionPlotModel, TheAxisHoldsEveryValueAndEveryLine) {
  MotionPlotModel model;
  EXPECT_GE(model.yExtent(), 1.0);
  model.push(frame(3));
  EXPECT_GE(model.yExtent(), 90.0);  // the strike line shows before any motion comes near it
  MotionFrame big = frame(-250);
  big.jolt = 400;
  model.push(big);
  EXPECT_GE(model.yExtent(), 400.0);
  EXPECT_EQ(model.lines(), (GestureLines{10, 90, 64}));
}

TEST(MotionPlotModel, DescribesTheLatestValuesAndTheLastGestureWithItsAge) {
  MotionPlotModel model;
  EXPECT_EQ(model.describe(), "No motion yet");
  model.push(frame(5));
  EXPECT_EQ(model.describe(), "Roll 5, tilt 0, swing 0, jolt 0; no gesture yet");
  model.push(frame(7, false, Impact::kStrike));
  EXPECT_EQ(model.describe(), "Roll 7, tilt 0, swing 0, jolt 0; last gesture: strike, just now");
  model.push(frame(7));
  EXPECT_EQ(model.describe(),
            "Roll 7, tilt 0, swing 0, jolt 0; last gesture: strike, under a second ago");
  // Long after it scrolled out of the plot, the gesture is still remembered with its age.
  for (int i = 0; i < 149; ++i) model.push(frame(7));
  EXPECT_EQ(model.describe(),
            "Roll 7, tilt 0, swing 0, jolt 0; last gesture: strike, 15 seconds ago");
}

// The glow from a sequence of light requests, sampled at given moments.
struct GlowCase {
  const char* name;
  std::vector<std::tuple<GlowModel::Millis, int, int>> requests;  // when, level, fade
  std::vector<std::pair<GlowModel::Millis, int>> expected;        // when, level
};

class GlowTimeline : public ::testing::TestWithParam<GlowCase> {};

TEST_P(GlowTimeline, FollowsTheRequests) {
  GlowModel glow;
  const GlowCase& c = GetParam();
  std::size_t next = 0;
  for (const auto& [when, level] : c.expected) {
    while (next < c.requests.size() && std::get<0>(c.requests[next]) <= when) {
      const auto& [at, target, fade] = c.requests[next++];
      glow.request(at, target, fade);
    }
    EXPECT_EQ(glow.levelAt(when), level) << "at " << when << " ms";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, GlowTimeline,
    ::testing::Values(
        // A flash as a tick asks for it: up in 10 ms and down over the fall, in one go. The
        // rise is shorter than one step of the light, so it lands before the fall begins.
        GlowCase{"FlashRisesAtOnceAndFallsInItsTime",
                 {{0, 4000, 10}, {0, 0, 400}},
                 {{0, 4000}, {100, 3000}, {200, 2000}, {400, 0}, {1000, 0}}},
        // The quiet ticks' 500 ms fades toward dark do not stretch a running fall.
        GlowCase{"QuietTicksLeaveTheFallAlone",
                 {{0, 4000, 0}, {0, 0, 400}, {100, 0, 500}, {200, 0, 500}},
                 {{100, 3000}, {200, 2000}, {400, 0}}},
        // A fade toward another level cuts the running one short, from where it stands.
        GlowCase{"ANewTargetCutsTheFade",
                 {{0, 4000, 0}, {0, 0, 400}, {200, 1000, 100}},
                 {{200, 2000}, {250, 1500}, {300, 1000}, {500, 1000}}},
        // Hits every 100 ms: the first flashes, the next ones hold it lit until a third of a
        // second has passed, then the fall asked for meanwhile runs.
        GlowCase{"FastHitsKeepItLitInsteadOfBlinking",
                 {{0, 4000, 0},
                  {0, 0, 400},
                  {100, 4000, 0},
                  {100, 0, 400},
                  {200, 4000, 0},
                  {200, 0, 400}},
                 {{100, 3000}, {150, 3000}, {300, 3000}, {334, 3000}, {534, 1500}, {734, 0}}}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(GlowModel, NeverStartsMoreThanThreeFlashesInAnySecond) {
  // A hit on every tick for three seconds, each asking for a full flash and its fall.
  GlowModel glow;
  std::vector<GlowModel::Millis> rises;
  int previous = 0;
  bool falling = false;
  for (GlowModel::Millis now = 0; now <= 3000; ++now) {
    if (now % 100 == 0) {
      glow.request(now, GlowModel::kFullLevel, 10);
      glow.request(now, 0, 421);
    }
    const int level = glow.levelAt(now);
    if (level > previous && (rises.empty() || falling)) rises.push_back(now);
    if (level != previous) falling = level < previous;
    previous = level;
  }
  ASSERT_GE(rises.size(), 3u);
  for (std::size_t i = 3; i < rises.size(); ++i) {
    EXPECT_GE(rises[i] - rises[i - 3], 1000)
        << "four rises within a second, ending at " << rises[i];
  }
}

TEST(GlowModel, StopsMovingOnceSettledSoTheViewCanRest) {
  GlowModel glow;
  EXPECT_FALSE(glow.movingAt(0));
  glow.request(0, 4079, 10);
  glow.request(0, 0, 421);
  EXPECT_TRUE(glow.movingAt(100));
  EXPECT_FALSE(glow.movingAt(500));
  glow.request(600, 0, 500);  // a quiet tick on a dark glow changes nothing
  EXPECT_FALSE(glow.movingAt(601));
  EXPECT_DOUBLE_EQ(glow.brightnessAt(601), 0.0);
}

}  // namespace
}  // namespace lumiwand
