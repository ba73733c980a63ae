// A stream read the way the tick reads it, under umockdev-run: the DualSense's motion node from
// evdev/dualsense-motion.umockdev, lying flat (evdev/dualsense-flat.ioctl), playing an events file
// from the moment it is opened; ctest runs each case with its own file:
// - evdev/dualsense-jolt.events: a wobble at rest every 10 ms and one jolt frame reported in the
//   same burst as the frame back at rest, so that the state at any reading's instant is rest;
// - evdev/dualsense-drop.events: the same wobble, broken by a half frame and SYN_DROPPED.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "motion/linux/AxisScaling.h"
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

const linux_sensors::EventDeviceKind& dualSenseKind() {
  const linux_sensors::EventCapabilities dualSense{
      "Sony Interactive Entertainment DualSense Wireless Controller Motion Sensors", true, 0x3f};
  const linux_sensors::EventDeviceKind* kind = linux_sensors::classifyEventDevice(dualSense);
  if (kind == nullptr) throw std::logic_error("the DualSense is not an event accelerometer");
  return *kind;
}

// Readings at the tick's pace until the stream is over; a failed reading fails the test.
std::vector<SensorRecord> readAtTicks(linux_sensors::EventNode& node) {
  std::vector<SensorRecord> readings;
  for (int i = 0; i < kReadings; ++i) {
    linux_sensors::RecordAxesG acceleration{};
    const int error = node.read(acceleration);
    EXPECT_EQ(error, 0) << "reading " << i;
    if (error != 0) break;
    // In the record's counts, where the wobble is under one count and the jolt is plain.
    readings.push_back(linux_sensors::smcRecordFromG(acceleration.x, acceleration.y));
    std::this_thread::sleep_for(kTick);
  }
  return readings;
}

TEST(EventNodeStreamTest, AJoltBetweenTwoReadingsReachesTheNextReadingAndRestFollowsIt) {
  linux_sensors::EventNode node(kNode, dualSenseKind());
  ASSERT_EQ(node.open(), 0) << "run under umockdev-run with the jolt stream, as ctest does";
  const std::vector<SensorRecord> readings = readAtTicks(node);

  std::vector<SensorRecord> expected(readings.size(), kRest);
  const auto jolt = std::find(readings.begin(), readings.end(), kJolt);
  if (jolt != readings.end()) expected[jolt - readings.begin()] = kJolt;
  EXPECT_EQ(readings, expected) << "expected rest in every reading but the one with the jolt";
  EXPECT_NE(jolt, readings.end()) << "the jolt between two readings was lost";
}

TEST(EventNodeStreamTest, ADropResynchronisesAndItsHalfFrameIsNeverAReading) {
  linux_sensors::EventNode node(kNode, dualSenseKind());
  ASSERT_EQ(node.open(), 0) << "run under umockdev-run with the drop stream, as ctest does";
  const std::vector<SensorRecord> readings = readAtTicks(node);

  EXPECT_EQ(readings, std::vector<SensorRecord>(kReadings, kRest));
}

}  // namespace
}  // namespace lumiwand::testing
