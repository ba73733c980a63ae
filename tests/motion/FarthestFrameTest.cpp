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
using linux_sensors::SensorRecord;

// Records as the event driver writes them: x, x's sign byte, y.
constexpr SensorRecord kRest{0, 0, 0};
constexpr SensorRecord kNoiseUp{2, 0, -2};
constexpr SensorRecord kNoiseDown{-2, -1, 2};
constexpr SensorRecord kJolt{103, 0, 62};
constexpr SensorRecord kJoltBack{-103, -1, -62};  // as far from rest as kJolt
constexpr SensorRecord kTilted{0, 0, 100};

struct ChoiceCase {
  std::string name;
  SensorRecord previous;
  std::vector<SensorRecord> frames;
  SensorRecord current;
  SensorRecord expected;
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
      {"only the record's axes count, not x's sign byte",
       kRest,
       {SensorRecord{-3, -1, 0}, SensorRecord{4, 0, 0}},
       kRest,
       SensorRecord{4, 0, 0}},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chooseReading(c.previous, c.frames, c.current), c.expected);
  }
}

TEST(FarthestFrameTest, TheRunningChoiceKeepsOneRecordThroughAFlood) {
  FarthestFrame choice(kRest);
  EXPECT_FALSE(choice.chosen().has_value());
  constexpr int kFloodFrames = 100000;
  for (int i = 0; i < kFloodFrames; ++i) {
    choice.offer(i == kFloodFrames / 2 ? kJolt : (i % 2 == 0 ? kNoiseUp : kNoiseDown));
  }
  EXPECT_EQ(choice.chosen(), kJolt);
}

}  // namespace
}  // namespace lumiwand::testing
