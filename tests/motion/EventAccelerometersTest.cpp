// Input-event accelerometers through the whole driver: sysfs discovery, the choice, libevdev on
// the node, the record getMotion hands back. Runs under umockdev-run with the devices of
// evdev/input-devices.umockdev, each accelerometer node answering its evdev/*.ioctl; the values
// each node starts with are the known readings below.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "motion/MachineClass.h"
#include "motion/SensorReader.h"
#include "motion/SensorServices.h"
#include "motion/SensorSetup.h"
#include "motion/linux/ChosenSensorRegistry.h"
#include "motion/linux/EventAccelerometers.h"
#include "motion/linux/EventNode.h"
#include "motion/linux/LinuxSensorRegistry.h"
#include "tests/motion/CapturedReading.h"

namespace lumiwand::testing {
namespace {

std::filesystem::path testbed() {
  const char* dir = std::getenv("UMOCKDEV_DIR");
  return dir == nullptr ? std::filesystem::path() : std::filesystem::path(dir);
}

// The descriptors this process holds, as the targets they point to.
std::multiset<std::string> openDescriptors() {
  std::multiset<std::string> targets;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    targets.insert(std::filesystem::read_symlink(entry.path(), error).string());
  }
  return targets;
}

class EventAccelerometerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testbed().empty())
        << "run under umockdev-run with the evdev fixtures, as ctest does";
    // The open nodes live in a process-wide pool; a lookup that finds nothing lets go of those
    // an earlier case left open, so each case starts with none.
    installSensorRegistry(
        std::make_shared<linux_sensors::ChosenSensorRegistry>("/", "matches no device"));
    readMotion();
  }
  void TearDown() override { installSensorRegistry(nullptr); }
};

struct DeviceCase {
  const char* node;
  bool found;
  const char* kind;
  double countsPerGX;
  double countsPerGY;
  Sample sample;  // byte 0 = x, byte 1 = its sign byte, byte 2 = y, at 103 counts per g
};

// The known readings: each node's axes start at these values (see the fixtures).
const DeviceCase kDevices[] = {
    // x 0.25 g, z -2 g (saturates); y carries gravity and is not read.
    {"event2", true, "PlayStation controller", 8192, 8192, {26, 0, -128}},
    // x -1 g, z 56/113 g: the DualShock 3's own resolution, not the DualSense's.
    {"event3", true, "PlayStation controller", 113, 113, {-103, -1, 51}},
    // x 2 g (saturates), y -0.25 g; z carries gravity.
    {"event4", true, "Nintendo Switch controller", 4096, 4096, {127, 0, -26}},
    // No resolution: the named default. RX 1 g, RY -2 g (saturates).
    {"event5", true, "Wii Remote", 104, 104, {103, 0, -128}},
    // No resolution and no named default: +-512 read as +-2 g. x 1 g, y 0.25 g.
    {"event6", true, "accelerometer", 256, 256, {103, 0, 26}},
    // A gamepad's sticks on ABS_X..RZ without the accelerometer property.
    {"event8", false, "", 0, 0, kUntouched},
    // The accelerometer property, but only rotation axes.
    {"event9", false, "", 0, 0, kUntouched},
};

TEST_F(EventAccelerometerTest, EachKindIsFoundOrSkippedAndMapsItsReadingToTheRecord) {
  const auto found = linux_sensors::findEventAccelerometers(linux_sensors::SysfsTree("/"));
  for (const auto& c : kDevices) {
    SCOPED_TRACE(c.node);
    const auto device = std::find_if(found.begin(), found.end(),
                                     [&](const auto& d) { return d.nodeName == c.node; });
    ASSERT_EQ(device != found.end(), c.found);
    SensorOptions chosen;
    chosen.sensorChoice = c.node;
    const std::string problem = installSensorServices(chosen);
    if (!c.found) {
      EXPECT_NE(problem.find("no input-event accelerometer matches \"" + std::string(c.node)),
                std::string::npos)
          << problem;
      continue;
    }
    ASSERT_EQ(problem, "");
    EXPECT_EQ(device->kind->label, c.kind);
    EXPECT_EQ(device->node, std::filesystem::path("/dev/input") / c.node);

    linux_sensors::EventNode node(device->node, *device->kind);
    ASSERT_EQ(node.open(), 0);
    EXPECT_DOUBLE_EQ(node.scale()->x, c.countsPerGX);
    EXPECT_DOUBLE_EQ(node.scale()->y, c.countsPerGY);

    const Reading reading = readMotion();
    EXPECT_EQ(reading.status, kMotionOk) << reading.err;
    EXPECT_EQ(reading.sample, c.sample);
  }
}

TEST_F(EventAccelerometerTest, WithoutAChoiceTheMostRecentlyConnectedIsRead) {
  const auto found = linux_sensors::findEventAccelerometers(linux_sensors::SysfsTree("/"));
  std::vector<long> numbers;
  for (const auto& device : found) numbers.push_back(device.inputNumber);
  EXPECT_EQ(numbers, (std::vector<long>{33, 32, 31, 30, 12}));

  ASSERT_EQ(installSensorServices(SensorOptions{}), "");
  const Reading reading = readMotion();
  EXPECT_EQ(reading.status, kMotionOk);
  EXPECT_EQ(reading.sample, (Sample{103, 0, -128}));  // the Wii Remote, input33
}

TEST_F(EventAccelerometerTest, AChoiceMatchesANodeOrAPartOfTheName) {
  const auto found = linux_sensors::findEventAccelerometers(linux_sensors::SysfsTree("/"));
  const auto chosen = [&](const std::string& choice) {
    std::string nodes;
    for (const auto& device : found) {
      if (linux_sensors::matchesSensorChoice(device, choice)) nodes += device.nodeName + " ";
    }
    return nodes;
  };
  EXPECT_EQ(chosen("/dev/input/event4"), "event4 ");
  EXPECT_EQ(chosen("event4"), "event4 ");
  EXPECT_EQ(chosen("dualsense"), "event2 ");
  EXPECT_EQ(chosen("Motion Sensors"), "event3 event2 ");
  EXPECT_EQ(chosen("event"), "");  // a part of a node's name is not a node
  EXPECT_EQ(chosen(""), "");
}

TEST_F(EventAccelerometerTest, TheListNamesEachNodeWithItsScaleAndAccess) {
  const std::string list = listEventSensors(SensorOptions{});
  EXPECT_NE(list.find("/dev/input/event2: \"Sony Interactive Entertainment DualSense Wireless "
                      "Controller Motion Sensors\", PlayStation controller, 8192 counts per g, "
                      "can be opened\n"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find("/dev/input/event5: \"Nintendo Wii Remote Accelerometer\", Wii Remote, 104 "
                      "counts per g, can be opened\n"),
            std::string::npos)
      << list;
  EXPECT_EQ(list.find("event8"), std::string::npos) << list;
}

// The node stays open between readings, is let go as soon as its device leaves, and is opened
// afresh when the device comes back.
TEST_F(EventAccelerometerTest, UnpluggedNodeIsClosedAndReadingsResumeWhenItReturns) {
  SensorOptions chosen;
  chosen.sensorChoice = "event4";
  const auto before = openDescriptors();
  ASSERT_EQ(installSensorServices(chosen), "");
  ASSERT_EQ(readMotion().status, kMotionOk);
  const auto whileOpen = openDescriptors();
  EXPECT_GT(whileOpen.size(), before.size()) << "the node is kept open between readings";
  ASSERT_EQ(readMotion().status, kMotionOk);
  EXPECT_EQ(openDescriptors(), whileOpen) << "a second reading reuses the open node";

  const auto sysfs = testbed() / "sys/devices/virtual/misc/uhid/0005:057E:2009.0003";
  const auto node = testbed() / "dev/input/event4";
  const auto target = std::filesystem::read_symlink(node);
  std::filesystem::rename(sysfs, sysfs.string() + ".unplugged");
  std::filesystem::remove(node);

  const Reading gone = readMotion();
  EXPECT_EQ(gone.status, kMotionNoSensor);
  EXPECT_EQ(gone.sample, kUntouched);
  EXPECT_EQ(openDescriptors(), before) << "the departed node's descriptor was kept";

  std::filesystem::rename(sysfs.string() + ".unplugged", sysfs);
  std::filesystem::create_symlink(target, node);
  const Reading back = readMotion();
  EXPECT_EQ(back.status, kMotionOk) << back.err;
  EXPECT_EQ(back.sample, (Sample{127, 0, -26}));
}

// An open node whose file is gone, or is now another device's, fails the reading that finds it
// so and is closed there, whoever looked it up and whenever; opening it again starts afresh.
TEST_F(EventAccelerometerTest, AnOpenNodeThatVanishesOrIsReplacedFailsItsReadingAndCloses) {
  const auto node = testbed() / "dev/input/event6";
  const auto target = std::filesystem::read_symlink(node);
  const auto otherDevice = std::filesystem::read_symlink(testbed() / "dev/input/event5");
  const struct {
    const char* name;
    std::filesystem::path replacement;  // empty: the node is removed
  } cases[] = {{"removed", {}}, {"replaced by another device's node", otherDevice}};
  const auto found = linux_sensors::findEventAccelerometers(linux_sensors::SysfsTree("/"));
  const auto tablet = std::find_if(found.begin(), found.end(),
                                   [](const auto& d) { return d.nodeName == "event6"; });
  ASSERT_NE(tablet, found.end());

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = openDescriptors();
    linux_sensors::EventNode tabletNode(tablet->node, *tablet->kind);
    ASSERT_EQ(tabletNode.open(), 0);
    linux_sensors::SensorRecord record{};
    ASSERT_EQ(tabletNode.read(record), 0);

    std::filesystem::remove(node);
    if (!c.replacement.empty()) std::filesystem::create_symlink(c.replacement, node);
    EXPECT_NE(tabletNode.read(record), 0);
    EXPECT_FALSE(tabletNode.isOpen());
    EXPECT_EQ(openDescriptors(), before);

    std::filesystem::remove(node);
    std::filesystem::create_symlink(target, node);
    ASSERT_EQ(tabletNode.open(), 0);
    EXPECT_EQ(tabletNode.read(record), 0);
    EXPECT_EQ(record, (linux_sensors::SensorRecord{103, 0, 26}));
  }
}

}  // namespace
}  // namespace lumiwand::testing
