// Which frame of a stream becomes the reading: the one farthest from the previous reading, so a
// strike shorter than the time between two ticks reaches the tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "motion/linux/FarthestFrame.h"

namespace lumiwand::testing {
namespace {

using linux_sensors::chooseReading;
using linux_sensors::FarthestFrame;
using linux_sensors::RecordAxesG;

// The record's two axes in g, as an event node answers them.
constexpr RecordAxesG kRest{0, 0};
// Both noise frames lie equally far from rest, 0.0008 in squared g, against 1.36 for kJolt.
constexpr RecordAxesG kNoiseUp{0.02, -0.02};
constexpr RecordAxesG kNoiseDown{-0.02, 0.02};
constexpr RecordAxesG kJolt{1.0, 0.6};
constexpr RecordAxesG kJoltBack{-1.0, -0.6};  // as far from rest as kJolt
constexpr RecordAxesG kTilted{0, 0.97};

struct ChoiceCase {
  std::string name;
  RecordAxesG previous;
  // In order of arrival, oldest first: the order decides which of two equally far frames wins.
  std::vector<RecordAxesG> frames;
  // The state once the frames are read; it is the reading when there are no frames.
  RecordAxesG current;
  RecordAxesG expected;
};

TEST(FarthestFrameTest, TheFrameFarthestFromThePreviousReadingIsTheReading) {
  const std::vector<ChoiceCase> cases = {
      {"a jolt between two ticks is kept though the state is back at rest",
       kRest,
       {kNoiseUp, kNoiseDown, kJolt, kJolt, kNoiseUp, kRest},
       kRest,
       kJolt},
      {"the way back from a jolt is kept: it is the change from the jolt",
       kJolt,
       {kJolt, kNoiseUp, kRest},
       kRest,
       kRest},
      {"rest stays rest: the reading moves no further than the noise",
       kRest,
       {kNoiseUp, kRest, kNoiseUp},
       kRest,
       kNoiseUp},
      {"at rest with nothing new the reading is the device's state", kRest, {}, kRest, kRest},
      {"with nothing new after a jolt the reading is the state, not the old jolt",
       kJolt,
       {},
       kRest,
       kRest},
      {"equally far: the latest wins", kRest, {kJolt, kJoltBack, kNoiseUp}, kRest, kJoltBack},
      {"equally far the other way round: still the latest",
       kRest,
       {kJoltBack, kJolt},
       kRest,
       kJolt},
      {"a drop resynchronises: the synced state is a frame and can be the reading",
       kRest,
       {kNoiseUp, kTilted},
       kTilted,
       kTilted},
      {"a drop after a jolt: the jolt before the drop happened and is kept",
       kRest,
       {kJolt, kNoiseDown},
       kNoiseDown,
       kJolt},
      {"both axes count alike",
       kRest,
       {RecordAxesG{0.04, 0}, RecordAxesG{0, -0.05}},
       kRest,
       RecordAxesG{0, -0.05}},
  };
  // In the case of the way back, rest is 1.36 from the jolt in squared g and kNoiseUp only 0.98² +
  // 0.62² = 1.3448, so rest wins although both are near the state of rest.
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chooseReading(c.previous, c.frames, c.current), c.expected);
  }
}

TEST(FarthestFrameTest, TheRunningChoiceKeepsOneRecordThroughAFlood) {
  FarthestFrame choice(kRest);
  // Before the first offer there is no choice, which is distinct from having chosen a frame at
  // rest.
  EXPECT_FALSE(choice.chosen().has_value());
  constexpr int kFloodFrames = 100000;
  for (int i = 0; i < kFloodFrames; ++i) {
    // The jolt comes once, at index 50000. The 49,999 noise frames after it must not displace it,
    // although among equals the latest wins.
    choice.offer(i == kFloodFrames / 2 ? kJolt : (i % 2 == 0 ? kNoiseUp : kNoiseDown));
  }
  // Comparing the optional with a plain record also fails if nothing was chosen.
  EXPECT_EQ(choice.chosen(), kJolt);
}

}  // namespace
}  // namespace lumiwand::testing
