// A controller's parts found from its motion node, on temporary trees laid out as the kernel's
// HID drivers lay them out: the input devices and LEDs under one HID parent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "motion/linux/ControllerLink.h"
#include "motion/linux/ControllerParts.h"
#include "motion/linux/GamepadNode.h"
#include "tests/support/TempSysfs.h"

namespace lumiwand::testing {
namespace {

using linux_sensors::bitmapHas;
using linux_sensors::findControllerParts;
using linux_sensors::SysfsTree;

// Capability words as sysfs prints them for the drivers' own input definitions.
constexpr const char* kDualSenseKeys = "7fdb000000000000 0 0 0 0";  // the 13 gamepad buttons
// Words are 64 bits wide with the lowest on the right, so 10000 is word 4 and its bit 16 is 4 * 64
// + 16 = 272, 0x110 (BTN_LEFT). In word 5, 420 sets bits 5 and 10, codes 0x145 and 0x14a.
constexpr const char* kTouchpadKeys = "420 10000 0 0 0 0";          // BTN_LEFT, TOOL_FINGER, TOUCH
constexpr const char* kWiiRemoteKeys = "3000000000006 0 0 0 0";     // arrows, BTN_A, BTN_B
// Bits 50 and 53 of word 4, codes 0x132 and 0x135. Code 0x130, which both the DualSense and the
// Wii Remote have, is clear here.
constexpr const char* kNunchukKeys = "24000000000000 0 0 0 0";      // BTN_C, BTN_Z
// Word 1 has bits 16 and 32 set: 64 + 16 = 0x50 for rumble and 64 + 32 = 0x60 for gain.
constexpr const char* kRumbleAndGain = "100010000 0";               // FF_RUMBLE, FF_GAIN
// Property bits 0 and 2, pointer and buttonpad, mark a touchpad.
constexpr const char* kPointerButtonpad = "5";
// Property bit 6, INPUT_PROP_ACCELEROMETER, which marks a motion node.
constexpr const char* kAccelerometer = "40";

// The tests fill this by position, so the order of the fields matters. The bitmap fields hold text
// as sysfs prints it, without the final newline that add() appends.
struct InputDevice {
  std::string input;  // input20
  std::string event;  // event6
  std::string name;
  std::string uniq;
  std::string properties;
  std::string keys;
  std::string ff;
  bool fifoNode = false;  // a node that can be read and written, for the gamepad
};

// Builds one HID device in a temporary tree of its own: add() and led() fill it, then tree() and
// node() hand it to the code under test. The files live in sys_, so this object has to outlive
// whatever reads them.
class ControllerTree {
 public:
  // The path is relative to the temporary root and must start with "sys/", because add() cuts off
  // those four characters to build the class link.
  explicit ControllerTree(std::string hid) : hid_(std::move(hid)) {}

  void add(const InputDevice& device) {
    const std::string input = hid_ + "/input/" + device.input;
    sys_.write(input + "/name", device.name + "\n");
    sys_.write(input + "/uniq", device.uniq + "\n");
    sys_.write(input + "/properties", device.properties + "\n");
    sys_.write(input + "/capabilities/key", device.keys + "\n");
    sys_.write(input + "/capabilities/ff", device.ff + "\n");
    sys_.folder(input + "/" + device.event);
    // Resolves from the event folder to its input folder, so the name and the capabilities can be
    // reached through event6/device.
    sys_.link(input + "/" + device.event + "/device", "..");
    // Relative to sys/class/input, "../../" is sys, so the rest of the target is the device path
    // without its leading "sys/". A relative target keeps the link inside the temporary root.
    sys_.link("sys/class/input/" + device.event,
              "../../" + input.substr(std::string("sys/").size()) + "/" + device.event);
    if (device.fifoNode) {
      sys_.fifo("dev/input/" + device.event);
    } else {
      // An empty regular file is enough for a node that no test reads events from.
      sys_.write("dev/input/" + device.event, "");
    }
  }

  void led(const std::string& name, bool multicolour = false) {
    sys_.write(hid_ + "/leds/" + name + "/brightness", "0\n");
    // The multi_intensity file is the one difference between the two sorts of LED in this tree, so
    // it is what the multicolour flag has to be told from.
    if (multicolour) sys_.write(hid_ + "/leds/" + name + "/multi_intensity", "0 0 0\n");
  }

  SysfsTree tree() const { return SysfsTree(sys_.root()); }
  // The full path under the temporary root, the form in which the link is told of the motion node
  // in use.
  std::filesystem::path node(const std::string& event) const {
    return sys_.path("dev/input/" + event);
  }

 private:
  std::string hid_;
  TempSysfs sys_;
};

constexpr const char* kDualSenseHid = "sys/devices/virtual/misc/uhid/0005:054C:0CE6.0001";
constexpr const char* kAddress = "a0:b1:c2:d3:e4:f5";

// hid-playstation: gamepad, motion sensors and touchpad, the light bar and five player LEDs.
void addDualSense(ControllerTree& sys, const std::string& gamepadUniq = kAddress) {
  // The gamepad's address can be varied on its own; the motion sensors and the touchpad keep
  // kAddress, which lets a test make the gamepad look like another controller's.
  sys.add({"input20", "event6", "Sony Interactive Entertainment DualSense Wireless Controller",
           gamepadUniq, "0", kDualSenseKeys, kRumbleAndGain, true});
  sys.add({"input21", "event7",
           "Sony Interactive Entertainment DualSense Wireless Controller Motion Sensors", kAddress,
           kAccelerometer, "0", "0"});
  sys.add({"input22", "event8",
           "Sony Interactive Entertainment DualSense Wireless Controller Touchpad", kAddress,
           kPointerButtonpad, kTouchpadKeys, "0"});
  sys.led("input20:rgb:indicator", true);
  for (int player = 1; player <= 5; ++player) {
    sys.led("input20:white:player-" + std::to_string(player));
  }
}

TEST(ControllerParts, ADualSenseMotionNodeFindsItsGamepadAndLeds) {
  ControllerTree sys(kDualSenseHid);
  addDualSense(sys);
  const auto parts = findControllerParts(sys.tree(), "event7");
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->hidDevice.filename(), "0005:054C:0CE6.0001");
  EXPECT_EQ(parts->uniq, kAddress);
  ASSERT_TRUE(parts->gamepad.has_value());
  EXPECT_EQ(parts->gamepad->nodeName, "event6");  // not the touchpad, not the motion node
  EXPECT_EQ(parts->gamepad->node.filename(), "event6");
  EXPECT_TRUE(parts->gamepad->rumble);
  // 7fdb has 13 bits set. Its lowest stands at bit 48 of word 4, which is 256 + 48 = 0x130, the
  // first button expected below.
  EXPECT_EQ(parts->gamepad->buttons.size(), 13U);
  EXPECT_EQ(parts->gamepad->buttons.front(), linux_sensors::kButtonSouth);
  ASSERT_EQ(parts->leds.size(), 6U);
  EXPECT_EQ(parts->leds[0].name, "input20:rgb:indicator");
  EXPECT_TRUE(parts->leds[0].multicolour);
  EXPECT_FALSE(parts->leds[1].multicolour);
}

TEST(ControllerParts, AWiiRemotesMainNodeIsItsGamepadNotTheNunchuk) {
  // The nunchuk is added before the main node and also has buttons, so taking the first device
  // with keys could pick the wrong one. The addresses are all empty here, and the gamepad must
  // still be found.
  ControllerTree sys("sys/devices/virtual/misc/uhid/0005:057E:0306.0002");
  // hid-wiimote: the main node has the buttons and the rumble; the extension has buttons only.
  sys.add({"input32", "event12", "Nintendo Wii Remote Nunchuk", "", "0", kNunchukKeys, "0"});
  sys.add({"input30", "event10", "Nintendo Wii Remote", "", "0", kWiiRemoteKeys, kRumbleAndGain});
  sys.add(
      {"input31", "event11", "Nintendo Wii Remote Accelerometer", "", kAccelerometer, "0", "0"});
  for (int player = 0; player < 4; ++player) {
    sys.led("0005:057E:0306.0002:blue:p" + std::to_string(player));
  }
  const auto parts = findControllerParts(sys.tree(), "event11");
  ASSERT_TRUE(parts.has_value());
  ASSERT_TRUE(parts->gamepad.has_value());
  EXPECT_EQ(parts->gamepad->nodeName, "event10");
  EXPECT_EQ(parts->gamepad->name, "Nintendo Wii Remote");
  EXPECT_TRUE(parts->gamepad->rumble);
  EXPECT_EQ(parts->leds.size(), 4U);
}

TEST(ControllerParts, AnotherControllersAddressIsNotTaken) {
  ControllerTree sys(kDualSenseHid);
  addDualSense(sys, "ff:ff:ff:ff:ff:ff");
  const auto parts = findControllerParts(sys.tree(), "event7");
  // A mismatched address costs the gamepad alone: the HID device is still reported.
  ASSERT_TRUE(parts.has_value());
  EXPECT_FALSE(parts->gamepad.has_value());
}

TEST(ControllerParts, NoControllerForSensorsOutsideAHidDevice) {
  ControllerTree laptop("sys/devices/platform/lis3lv02d");
  laptop.add({"input5", "event5", "ST LIS3LV02DL Accelerometer", "", "0", "0", "0"});
  EXPECT_FALSE(findControllerParts(laptop.tree(), "event5").has_value());
  ControllerTree sys(kDualSenseHid);
  addDualSense(sys);
  // In turn: a node that does not exist, an empty name, a name that climbs out of the class
  // folder, and an input folder's name where an event node's is expected.
  for (const char* name : {"event99", "", "../event7", "input21"}) {
    EXPECT_FALSE(findControllerParts(sys.tree(), name).has_value()) << name;
  }
}

TEST(ControllerParts, BitmapsAreReadFromTheLastWordUp) {
  struct Case {
    const char* bitmap;
    unsigned code;
    bool set;
  };
  // Code 0x132 is 4 * 64 + 50, and bit 50 is the gap between b and d in 7fdb. Code 0x50 lies
  // beyond the single word of "0", and empty or non-hex text has no bits set; these must answer
  // false rather than fail.
  const std::vector<Case> cases{
      {kDualSenseKeys, 0x130, true},
      {kDualSenseKeys, 0x132, false},
      {kDualSenseKeys, 0x13e, true},
      {kTouchpadKeys, 0x14a, true},
      {kTouchpadKeys, 0x110, true},
      {kRumbleAndGain, 0x50, true},
      {kRumbleAndGain, 0x51, false},
      {"0", 0x50, false},
      {"", 0x0, false},
      {"zz", 0x0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bitmapHas(c.bitmap, c.code), c.set) << c.bitmap << " bit " << c.code;
  }
}

}  // namespace
}  // namespace lumiwand::testing

// The link to the controller of the motion node in use, on the same tree: its gamepad node is a
// FIFO that the test writes the kernel's events into.
namespace lumiwand::testing {
namespace {

using linux_sensors::ControllerLink;
using linux_sensors::ForceFeedbackCalls;
using linux_sensors::GamepadNode;
using linux_sensors::RumbleEffect;

constexpr unsigned kSouth = linux_sensors::kButtonSouth;
constexpr unsigned kButtonEast = 0x131;
constexpr int kPress = 1;
constexpr int kRelease = 0;
constexpr int kAutoRepeat = 2;

// Plays the kernel's part by writing input_event records into the gamepad's FIFO. Opening it for
// both reading and writing succeeds on Linux without waiting for a peer, and O_NONBLOCK makes a
// full FIFO an error instead of a hang.
class GamepadWriter {
 public:
  explicit GamepadWriter(const std::filesystem::path& node)
      : fd_(::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}
  ~GamepadWriter() {
    if (fd_ >= 0) ::close(fd_);
  }
  GamepadWriter(const GamepadWriter&) = delete;
  GamepadWriter& operator=(const GamepadWriter&) = delete;

  void key(unsigned code, int value) { event(EV_KEY, code, value); }
  void sync() { event(EV_SYN, SYN_REPORT, 0); }

 private:
  void event(unsigned type, unsigned code, int value) {
    input_event e{};
    e.type = static_cast<std::uint16_t>(type);
    e.code = static_cast<std::uint16_t>(code);
    e.value = value;
    // A failed open shows up here too, as a write to descriptor -1. The assertion leaves just this
    // function, so the test carries on with the failure recorded.
    ASSERT_EQ(::write(fd_, &e, sizeof e), static_cast<ssize_t>(sizeof e));
  }
  int fd_;
};

// The link asks the lambda for the motion node, so a test plugs and unplugs the controller by
// changing inUse. That member is declared before link and so exists before the lambda can be
// called.
class ControllerLinkTest : public ::testing::Test {
 protected:
  ControllerLinkTest() : sys(kDualSenseHid), link([this] { return inUse; }) {
    addDualSense(sys);
    link.setLog([this](const std::string& line) { lines.push_back(line); });
  }

  // Matches the start of a line, which leaves the details after the prefix free to vary.
  int count(const std::string& start) const {
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const auto& line) { return line.starts_with(start); }));
  }

  ControllerTree sys;
  std::optional<std::filesystem::path> inUse;
  ControllerLink link;
  std::vector<std::string> lines;
};

TEST_F(ControllerLinkTest, OnlyPressesOfTheChosenButtonCount) {
  inUse = sys.node("event7");
  // This call also makes the link open the FIFO before anything is written to it.
  EXPECT_EQ(link.takePresses(kSouth), 0);  // found and opened, nothing queued yet
  ASSERT_EQ(link.gamepadNode(), sys.node("event6"));
  EXPECT_EQ(count("Controller found: "), 1);
  GamepadWriter gamepad(sys.node("event6"));
  gamepad.key(kSouth, kPress);
  gamepad.sync();
  gamepad.key(kSouth, kAutoRepeat);
  gamepad.key(kSouth, kRelease);
  gamepad.key(kButtonEast, kPress);
  gamepad.sync();
  gamepad.key(kSouth, kPress);
  // Two presses of this button were written; the repeat, the release and the other button add
  // nothing. The last press has no sync after it and still counts.
  EXPECT_EQ(link.takePresses(kSouth), 2);
  EXPECT_EQ(link.takePresses(kSouth), 0);  // drained
  // The button is chosen per call, so the same open node can be asked about another one.
  gamepad.key(kButtonEast, kPress);
  EXPECT_EQ(link.takePresses(kButtonEast), 1);
}

TEST_F(ControllerLinkTest, TheGamepadGoesWithTheMotionNodeAndComesBackWithIt) {
  EXPECT_EQ(link.takePresses(kSouth), 0);
  EXPECT_FALSE(link.gamepadNode().has_value());  // no motion node in use, nothing opened
  inUse = sys.node("event7");
  // The link catches up with inUse inside this call, so the count it returns does not matter here.
  link.takePresses(kSouth);
  ASSERT_TRUE(link.gamepadNode().has_value());
  EXPECT_EQ(link.leds().size(), 6U);  // the light bar and five player LEDs, for the light
  inUse.reset();                      // unplugged: the motion node closed
  link.takePresses(kSouth);
  EXPECT_FALSE(link.gamepadNode().has_value());
  EXPECT_TRUE(link.leds().empty());
  EXPECT_EQ(count("Controller let go: "), 1);
  inUse = sys.node("event7");
  link.takePresses(kSouth);
  EXPECT_TRUE(link.gamepadNode().has_value());
  EXPECT_EQ(link.leds().size(), 6U);
  EXPECT_EQ(count("Controller found: "), 2);
}

TEST_F(ControllerLinkTest, ANodeThatRefusesForceFeedbackIsToldOnceAndNeverAskedAgain) {
  // A FIFO is no event device: the kernel refuses the upload as it does for a driver without
  // force feedback. umockdev records no EVIOCSFF, so no emulated node would take it either.
  inUse = sys.node("event7");
  // No takePresses comes first: rumble() has to find and open the gamepad by itself.
  for (int strike = 0; strike < 3; ++strike) link.rumble({0, 0x7fff, 200});
  EXPECT_EQ(count("Controller refuses rumble, not asked again: "), 1);
  EXPECT_TRUE(link.gamepadNode().has_value());  // the button still works
}

// Stands in for the kernel's force feedback calls and records them. The lambdas hold a pointer to
// this object, so it must outlive the node and stay where it is; uploadAnswer is read at each
// upload and can be changed between plays.
struct RecordedCalls {
  std::vector<RumbleEffect> uploads;
  std::vector<std::int16_t> starts;
  int uploadAnswer = 0;

  ForceFeedbackCalls calls() {
    return {[this](int, const RumbleEffect& effect, std::int16_t& id) {
              // A refused upload is not recorded and leaves the id untouched.
              if (uploadAnswer != 0) return uploadAnswer;
              uploads.push_back(effect);
              // The first upload gets 1 + 4 = 5 and the second 6, so an id cannot be mistaken for
              // an index into uploads.
              id = static_cast<std::int16_t>(uploads.size() + 4);
              return 0;
            },
            [this](int, std::int16_t id) {
              starts.push_back(id);
              return 0;
            }};
  }
};

TEST(GamepadNodeRumble, EachEffectIsUploadedOnceThenPlayedById) {
  ControllerTree sys(kDualSenseHid);
  addDualSense(sys);
  RecordedCalls recorded;
  GamepadNode node(sys.node("event6"), recorded.calls());
  ASSERT_EQ(node.open(), 0);
  const RumbleEffect strike{0, 0x7fff, 200};
  const RumbleEffect hit{0xffff, 0xffff, 400};
  for (const auto& effect : {strike, strike, hit, strike, hit}) EXPECT_EQ(node.play(effect), 0);
  EXPECT_EQ(recorded.uploads, (std::vector<RumbleEffect>{strike, hit}));
  // Strike is 5 and hit is 6, so the five plays start 5, 5, 6, 5, 6 from two uploads.
  EXPECT_EQ(recorded.starts, (std::vector<std::int16_t>{5, 5, 6, 5, 6}));
}

TEST(GamepadNodeRumble, AnUploadRefusedStopsEveryLaterCall) {
  ControllerTree sys(kDualSenseHid);
  addDualSense(sys);
  RecordedCalls recorded;
  recorded.uploadAnswer = EINVAL;
  GamepadNode node(sys.node("event6"), recorded.calls());
  ASSERT_EQ(node.open(), 0);
  EXPECT_EQ(node.play({0, 1, 100}), EINVAL);
  EXPECT_TRUE(node.forceFeedbackRefused());
  // From here an upload would succeed and be recorded, so the empty lists below show that the node
  // did not try again.
  recorded.uploadAnswer = 0;
  EXPECT_NE(node.play({0, 1, 100}), 0);
  EXPECT_TRUE(recorded.uploads.empty());
  EXPECT_TRUE(recorded.starts.empty());
}

}  // namespace
}  // namespace lumiwand::testing
