// A stream read the way the tick reads it, under umockdev-run: the DualSense's motion node from
// evdev/dualsense-motion.umockdev, lying flat (evdev/dualsense-flat.ioctl), playing
// evdev/dualsense-jolt.events from the moment it is opened: a wobble at rest every 10 ms and one
// jolt frame reported in the same burst as the frame back at rest, so that the state at any
// reading's instant is rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "motion/linux/EventDeviceKinds.h"
#include "motion/linux/EventNode.h"

namespace lumiwand::testing {
namespace {

using linux_sensors::SensorRecord;

constexpr const char* kNode = "/dev/input/event2";
// The tick's period; umockdev's replay breaks up when its reader pauses for seconds, as a real
// device's queue would overflow, so the readings keep the tick's pace throughout.
constexpr auto kTick = std::chrono::milliseconds(100);
// Past the stream's 2 s, however slowly umockdev plays it.
constexpr int kReadings = 50;
// The jolt (x +1 g, z +0.6 g at 8192 counts per g) in the record's counts, 103 per g.
constexpr SensorRecord kJolt{103, 0, 62};
// The wobble, 30 counts at 8192 per g, is under one count of the record.
constexpr SensorRecord kRest{0, 0, 0};

TEST(EventNodeStreamTest, AJoltBetweenTwoReadingsReachesTheNextReadingAndRestFollowsIt) {
  const linux_sensors::EventCapabilities dualSense{
      "Sony Interactive Entertainment DualSense Wireless Controller Motion Sensors", true, 0x3f};
  const linux_sensors::EventDeviceKind* kind = linux_sensors::classifyEventDevice(dualSense);
  ASSERT_NE(kind, nullptr);
  linux_sensors::EventNode node(kNode, *kind);
  ASSERT_EQ(node.open(), 0) << "run under umockdev-run with the jolt stream, as ctest does";

  std::vector<SensorRecord> readings;
  for (int i = 0; i < kReadings; ++i) {
    SensorRecord record{};
    ASSERT_EQ(node.read(record), 0) << "reading " << i;
    readings.push_back(record);
    std::this_thread::sleep_for(kTick);
  }
  std::vector<SensorRecord> expected(readings.size(), kRest);
  for (std::size_t i = 0; i < readings.size(); ++i) {
    if (readings[i] == kJolt) {
      expected[i] = kJolt;
      break;
    }
  }
  EXPECT_EQ(readings, expected)
      << "expected every reading at rest but for exactly one with the jolt";
  EXPECT_NE(std::find(readings.begin(), readings.end(), kJolt), readings.end())
      << "the jolt between two readings was lost";
}

}  // namespace
}  // namespace lumiwand::testing
