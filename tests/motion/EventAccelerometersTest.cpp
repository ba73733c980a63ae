// Input-event accelerometers through the whole driver: sysfs discovery, the choice, libevdev on
// the node, the record getMotion hands back. Runs under umockdev-run with the devices of
// evdev/input-devices.umockdev, each accelerometer node answering its evdev/*.ioctl; the values
// each node starts with are the known readings below.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
#include "motion/linux/ProbePacing.h"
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

// The event nodes among them, by node name (event4). The testbed's nodes link to the terminals
// that stand in for the devices, and a descriptor names its terminal.
std::multiset<std::string> openEventNodes() {
  std::map<std::string, std::string> nodeOf;
  for (const auto& entry : std::filesystem::directory_iterator(testbed() / "dev/input")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error) nodeOf[target.string()] = entry.path().filename().string();
  }
  std::multiset<std::string> nodes;
  for (const auto& target : openDescriptors()) {
    if (const auto node = nodeOf.find(target); node != nodeOf.end()) nodes.insert(node->second);
  }
  return nodes;
}

// A device of the testbed taken away as the kernel does at an unplug (its sysfs folder and its
// node go), and brought back when this ends or on plugIn.
class Unplugged {
 public:
  Unplugged(std::string sysfsDevice, const std::string& node)
      : sysfs_(testbed() / "sys/devices" / sysfsDevice),
        node_(testbed() / "dev/input" / node),
        target_(std::filesystem::read_symlink(node_)) {
    std::filesystem::rename(sysfs_, sysfs_.string() + ".unplugged");
    std::filesystem::remove(node_);
  }
  ~Unplugged() { plugIn(); }
  Unplugged(const Unplugged&) = delete;
  Unplugged& operator=(const Unplugged&) = delete;

  void plugIn() {
    if (in_) return;
    std::filesystem::rename(sysfs_.string() + ".unplugged", sysfs_);
    std::filesystem::create_symlink(target_, node_);
    in_ = true;
  }

 private:
  std::filesystem::path sysfs_;
  std::filesystem::path node_;
  std::filesystem::path target_;
  bool in_ = false;
};

const std::string kWiiRemoteDevice = "virtual/misc/uhid/0005:057E:0306.0004";
const std::string kSwitchDevice = "virtual/misc/uhid/0005:057E:2009.0003";

class EventAccelerometerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testbed().empty())
        << "run under umockdev-run with the evdev fixtures, as ctest does";
    // The registry an earlier case installed, and with it every node it held, is let go.
    installSensorRegistry(
        std::make_shared<linux_sensors::ChosenSensorRegistry>("/", "matches no device"));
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

// The samples of the most recent controller (the Wii Remote) and of the Switch controller
// (event4), in each class's record: the PowerBook classes at their own sensor's 51.5 counts per
// g, the SMC class at 103.
struct ClassCase {
  std::int32_t macType;
  Sample newest;
  Sample switchController;
};
const ClassCase kClasses[] = {
    {kMachineClassI2c, {52, 0, -103}, {103, 0, -13}},
    {kMachineClassPmu, {52, 0, -103}, {103, 0, -13}},
    {kMachineClassSmc, {103, 0, -128}, {127, 0, -26}},
};

TEST_F(EventAccelerometerTest, ControllersServeEveryMachineClassAtItsScale) {
  for (const auto& c : kClasses) {
    SCOPED_TRACE(c.macType);
    ASSERT_EQ(installSensorServices(SensorOptions{}), "");
    const Reading any = readMotion(c.macType);
    EXPECT_EQ(any.status, kMotionOk) << any.err;
    EXPECT_EQ(any.sample, c.newest);

    SensorOptions chosen;
    chosen.sensorChoice = "event4";
    ASSERT_EQ(installSensorServices(chosen), "");
    const Reading reading = readMotion(c.macType);
    EXPECT_EQ(reading.status, kMotionOk) << reading.err;
    EXPECT_EQ(reading.sample, c.switchController);
  }
}

// Only the node of the sensor in use stays open: when a newer controller takes over, the older
// one's node closes (an open node keeps a remote reporting), and a switch to a recording closes
// the last one.
TEST_F(EventAccelerometerTest, OnlyTheNodeInUseStaysOpen) {
  const auto before = openEventNodes();
  std::chrono::steady_clock::time_point now{};
  Unplugged wiiRemote(kWiiRemoteDevice, "event5");
  installSensorRegistry(std::make_shared<linux_sensors::LinuxSensorRegistry>(
      "/", linux_sensors::kDefaultReadDeadline, linux_sensors::ProbePacing([&] { return now; })));
  ASSERT_EQ(readMotion().sample, (Sample{127, 0, -26}));
  EXPECT_EQ(openEventNodes(), (std::multiset<std::string>{"event4"}));

  wiiRemote.plugIn();
  now += linux_sensors::kProbeInterval;
  ASSERT_EQ(readMotion().sample, (Sample{103, 0, -128})) << "the newer controller took over";
  EXPECT_EQ(openEventNodes(), (std::multiset<std::string>{"event5"}))
      << "the older controller's node is still open";

  const auto replay = std::filesystem::temp_directory_path() /
                      ("lumiwand-replay-" + std::to_string(::getpid()) + ".motion");
  { std::ofstream(replay) << "1 0 2\n"; }
  SensorOptions recording;
  recording.replayFile = replay.string();
  ASSERT_EQ(installSensorServices(recording), "");
  std::filesystem::remove(replay);
  EXPECT_EQ(readMotion().sample, (Sample{1, 0, 2}));
  EXPECT_EQ(openEventNodes(), before) << "the last node read stays open after the switch";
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

// The names users copy from /dev/input/by-id or by-path, or with a slash after them, are the
// same device: the choice resolves to the node, through the real start-up path.
TEST_F(EventAccelerometerTest, AChoiceByAStableLinkOrWithATrailingSlashFindsTheDevice) {
  const auto byId = testbed() / "dev/input/by-id";
  std::filesystem::create_directories(byId);
  const std::string link = "usb-Nintendo_Co._Ltd._Pro_Controller-event-if03";
  std::filesystem::create_symlink("../event4", byId / link);
  const struct {
    std::string choice;
    bool found;
  } cases[] = {
      {"/dev/input/by-id/" + link, true},
      {"/dev/input/by-id/" + link + "/", true},
      {"/dev/input/event4/", true},
      {"/dev/input/event4//", true},
      {"/dev/input/../input/event4", true},
      {"/dev/input/by-id/usb-Nintendo_Co._Ltd._Pro_Controller-event-if02", false},
      {"/dev/input/event99", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    SensorOptions chosen;
    chosen.sensorChoice = c.choice;
    const std::string problem = installSensorServices(chosen);
    if (!c.found) {
      EXPECT_NE(problem.find("no input-event accelerometer matches"), std::string::npos) << problem;
      continue;
    }
    ASSERT_EQ(problem, "");
    const Reading reading = readMotion();
    EXPECT_EQ(reading.status, kMotionOk) << reading.err;
    EXPECT_EQ(reading.sample, (Sample{127, 0, -26}));
  }
  std::filesystem::remove_all(byId);
}

TEST_F(EventAccelerometerTest, TheListNamesEachNodeWithItsScaleAndAccess) {
  const std::string list = listMotionSensors(SensorOptions{}, "SMCMotionSensor");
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
// afresh when the device comes back, within a probe interval.
TEST_F(EventAccelerometerTest, UnpluggedNodeIsClosedAndReadingsResumeWhenItReturns) {
  std::chrono::steady_clock::time_point now{};
  const auto before = openDescriptors();
  installSensorRegistry(std::make_shared<linux_sensors::ChosenSensorRegistry>(
      "/", "event4", linux_sensors::ProbePacing([&] { return now; })));
  ASSERT_EQ(readMotion().status, kMotionOk);
  const auto whileOpen = openDescriptors();
  EXPECT_GT(whileOpen.size(), before.size()) << "the node is kept open between readings";
  ASSERT_EQ(readMotion().status, kMotionOk);
  EXPECT_EQ(openDescriptors(), whileOpen) << "a second reading reuses the open node";

  Unplugged switchController(kSwitchDevice, "event4");
  const Reading gone = readMotion();
  EXPECT_EQ(gone.status, kMotionNoSensor);
  EXPECT_EQ(gone.sample, kUntouched);
  EXPECT_EQ(openDescriptors(), before) << "the departed node's descriptor was kept";

  switchController.plugIn();
  now += linux_sensors::kProbeInterval;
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
    linux_sensors::RecordAxesG acceleration;
    ASSERT_EQ(tabletNode.read(acceleration), 0);

    std::filesystem::remove(node);
    if (!c.replacement.empty()) std::filesystem::create_symlink(c.replacement, node);
    EXPECT_NE(tabletNode.read(acceleration), 0);
    EXPECT_FALSE(tabletNode.isOpen());
    EXPECT_EQ(openDescriptors(), before);

    std::filesystem::remove(node);
    std::filesystem::create_symlink(target, node);
    ASSERT_EQ(tabletNode.open(), 0);
    EXPECT_EQ(tabletNode.read(acceleration), 0);
    EXPECT_DOUBLE_EQ(acceleration.x, 1.0);
    EXPECT_DOUBLE_EQ(acceleration.y, 0.25);
  }
}

}  // namespace
}  // namespace lumiwand::testing
