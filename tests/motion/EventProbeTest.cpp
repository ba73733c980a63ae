// Input-event accelerometers as the registries probe for them, on a temporary tree: how often
// the tree is listed while a controller is in use, and what --sensor list shows of a device's
// own name. The nodes here are plain files: found as sysfs describes them, never readable.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "motion/SensorServices.h"
#include "motion/SensorSetup.h"
#include "motion/linux/ChosenSensorRegistry.h"
#include "motion/linux/LinuxSensorRegistry.h"
#include "motion/linux/ProbePacing.h"
#include "tests/support/TempSysfs.h"

namespace lumiwand::testing {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kTick{100};
constexpr int kTicksPerInterval = linux_sensors::kProbeInterval / kTick;

// Counts the times a folder itself is opened, as listing it does; the files inside it opened
// on their own are not counted. The kernel merges an open into the one before it while that is
// unread, so count after every call that may list.
class FolderListings {
 public:
  explicit FolderListings(const std::filesystem::path& folder)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0) {
      ADD_FAILURE() << "cannot watch " << folder;
    }
  }
  ~FolderListings() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderListings(const FolderListings&) = delete;
  FolderListings& operator=(const FolderListings&) = delete;

  int count() {
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
      const ssize_t size = ::read(fd_, buffer.data(), buffer.size());
      if (size <= 0) return count_;
      for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
        inotify_event event{};
        std::memcpy(&event, buffer.data() + at, sizeof event);
        if ((event.mask & IN_OPEN) != 0 && event.len == 0) ++count_;
        at += sizeof event + event.len;
      }
    }
  }

 private:
  int fd_;
  int count_ = 0;
};

class EventProbeTest : public ::testing::Test {
 protected:
  void SetUp() override { sys_.folder("sys/class/input"); }
  void TearDown() override { installSensorRegistry(nullptr); }

  // An accelerometer of no named kind as sysfs describes it (the accelerometer property, axes
  // x, y and z), and its node; the kernel numbers input devices in the order they connect.
  void connect(int event, int input, const std::string& name) const {
    const std::string device = "sys/devices/virtual/input/input" + std::to_string(input);
    sys_.write(device + "/name", name + "\n");
    sys_.write(device + "/properties", "40\n");
    sys_.write(device + "/capabilities/abs", "7\n");
    sys_.folder(classEntry(event));
    sys_.link(classEntry(event) + "/device",
              "../../../devices/virtual/input/input" + std::to_string(input));
    sys_.write(node(event), "");
  }

  void unplug(int event) const {
    std::filesystem::remove_all(sys_.path(classEntry(event)));
    std::filesystem::remove(sys_.path(node(event)));
  }

  static std::string classEntry(int event) {
    return "sys/class/input/event" + std::to_string(event);
  }
  static std::string node(int event) { return "dev/input/event" + std::to_string(event); }

  linux_sensors::ProbePacing pacing() {
    return linux_sensors::ProbePacing([this] { return now_; });
  }

  TempSysfs sys_;
  std::chrono::steady_clock::time_point now_{};
};

struct RegistryCase {
  const char* name;
  std::function<std::shared_ptr<SensorRegistry>(const std::filesystem::path& root,
                                                linux_sensors::ProbePacing pacing)>
      make;
};

const RegistryCase kRegistries[] = {
    {"every sensor",
     [](const std::filesystem::path& root, linux_sensors::ProbePacing pacing) {
       return std::make_shared<linux_sensors::LinuxSensorRegistry>(
           root, linux_sensors::kDefaultReadDeadline, std::move(pacing));
     }},
    {"a chosen sensor",
     [](const std::filesystem::path& root, linux_sensors::ProbePacing pacing) {
       return std::make_shared<linux_sensors::ChosenSensorRegistry>(root, "accelerometer",
                                                                    std::move(pacing));
     }},
};

// Ten ticks a second look the sensor up; the tree is listed once a probe interval, at once when
// the device in use leaves, and a device that connects is found within the interval.
TEST_F(EventProbeTest, AControllerInUseIsProbedForOncePerIntervalNotEveryTick) {
  for (const auto& c : kRegistries) {
    SCOPED_TRACE(c.name);
    connect(7, 40, "Older Accelerometer");
    FolderListings listings(sys_.path("sys/class/input"));
    const auto registry = c.make(sys_.root(), pacing());
    const auto lookup = [&] {
      std::vector<std::unique_ptr<SensorService>> matches;
      EXPECT_EQ(registry->findMatchingServices("SMCMotionSensor", matches), kServiceSuccess);
      listings.count();
      return matches.size();
    };

    for (int tick = 0; tick < kTicksPerInterval; ++tick, now_ += kTick) {
      EXPECT_EQ(lookup(), 1U);
    }
    EXPECT_EQ(listings.count(), 1) << "listed on every tick";

    connect(8, 41, "Newer Accelerometer");
    EXPECT_EQ(lookup(), 2U) << "a device that connected is found once the interval has passed";
    EXPECT_EQ(listings.count(), 2);
    EXPECT_EQ(lookup(), 2U);
    EXPECT_EQ(listings.count(), 2);

    unplug(8);
    EXPECT_EQ(lookup(), 1U) << "the device in use left: probed again at once";
    EXPECT_EQ(listings.count(), 3);
    unplug(7);
  }
}

// A device's name is its own text: escape sequences and line breaks in it are shown escaped, on
// the device's one line, as the log shows them.
TEST_F(EventProbeTest, TheListShowsADevicesOwnNameEscapedOnItsOneLine) {
  connect(7, 40,
          "Evil\x1b]0;owned\x07 Accelerometer\n/dev/input/event9: \"forged\", accelerometer");
  SensorOptions options;
  options.sysRoot = sys_.root();
  const std::string list = listMotionSensors(options, "SMCMotionSensor");
  EXPECT_EQ(list.find('\x1b'), std::string::npos) << list;
  EXPECT_EQ(list.find('\x07'), std::string::npos) << list;
  ASSERT_EQ(std::count(list.begin(), list.end(), '\n'), 1) << list;
  EXPECT_EQ(list.rfind("* " + (sys_.root() / "dev/input/event7").string() +
                           ": \"Evil\\x1b]0;owned\\x07 Accelerometer\\x0a/dev/input/event9: "
                           "\"forged\", accelerometer\", accelerometer, ",
                       0),
            0U)
      << list;
}

// --sensor list shows every sensor the machine's drivers find, the laptop's own ones included,
// in the order a reading tries them, and marks the one a reading uses; the watch for a sensor
// that appears asks for that one's name.
TEST_F(EventProbeTest, TheListHasEverySensorAndMarksTheOneRead) {
  const std::string iio = "sys/bus/iio/devices/iio:device0";
  const std::string kRoot = "ROOT";
  struct Case {
    const char* name;
    bool laptopSensor;
    bool controller;
    std::vector<std::string> lines;  // how each line starts; kRoot stands for the tree's root
    std::string picked;
  };
  const std::string controllerLine =
      "ROOT/dev/input/event7: \"Wireless Controller Motion Sensors\", PlayStation controller, "
      "counts per g unknown, cannot be opened: ";
  const std::vector<Case> cases{
      {"laptop sensor and controller",
       true,
       true,
       {"* the laptop's accelerometer (iio-accel): ROOT/" + iio + "/in_accel_x_raw",
        "  " + controllerLine},
       "the laptop's accelerometer (iio-accel)"},
      {"controller alone",
       false,
       true,
       {"* " + controllerLine},
       "Wireless Controller Motion Sensors"},
      {"laptop sensor alone",
       true,
       false,
       {"* the laptop's accelerometer (iio-accel): ROOT/" + iio + "/in_accel_x_raw"},
       "the laptop's accelerometer (iio-accel)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempSysfs sys;
    sys.folder("sys/class/input");
    if (c.laptopSensor) {
      for (const char* axis : {"x", "y", "z"}) {
        sys.write(iio + "/in_accel_" + axis + "_raw", "0\n");
      }
    }
    SensorOptions options;
    options.sysRoot = sys.root();
    if (c.controller) {
      sys.write("sys/devices/virtual/input/input40/name", "Wireless Controller Motion Sensors\n");
      sys.write("sys/devices/virtual/input/input40/properties", "40\n");
      sys.write("sys/devices/virtual/input/input40/capabilities/abs", "7\n");
      sys.folder("sys/class/input/event7");
      sys.link("sys/class/input/event7/device", "../../../devices/virtual/input/input40");
      sys.write("dev/input/event7", "");
    }
    const std::string list = listMotionSensors(options, "SMCMotionSensor");
    std::vector<std::string> lines;
    for (std::size_t start = 0, end = 0; (end = list.find('\n', start)) != std::string::npos;
         start = end + 1) {
      lines.push_back(list.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), c.lines.size()) << list;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string expected = c.lines[i];
      expected.replace(expected.find(kRoot), kRoot.size(), sys.root().string());
      EXPECT_EQ(lines[i].rfind(expected, 0), 0U) << lines[i] << "\nexpected: " << expected;
    }
    EXPECT_EQ(sensorToPick(options, "SMCMotionSensor"), c.picked);
  }
  TempSysfs none;
  none.folder("sys");
  SensorOptions nothing;
  nothing.sysRoot = none.root();
  EXPECT_EQ(listMotionSensors(nothing, "SMCMotionSensor"), "No motion sensor found.\n");
  EXPECT_EQ(sensorToPick(nothing, "SMCMotionSensor"), "");
}

}  // namespace
}  // namespace lumiwand::testing
