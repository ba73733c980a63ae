#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "motion/linux/SysfsTree.h"

// One physical game controller seen from its motion sensor. The kernel's HID drivers
// (hid-playstation, hid-sony, hid-nintendo, hid-wiimote) make a controller several input
// devices (the gamepad, the motion sensors, a touchpad, a Wii Remote's extensions) plus its LEDs,
// all children of one HID device in sysfs:
//
//   devices/.../0005:054C:0CE6.0001/input/input20/event6   the gamepad (buttons, rumble)
//   devices/.../0005:054C:0CE6.0001/input/input21/event7   the motion sensors
//   devices/.../0005:054C:0CE6.0001/leds/input20:rgb:indicator
//
// so the parts of the controller whose motion node is in use are the siblings under the same
// HID parent that carry the same `uniq` (the controller's address, where the driver sets one).
namespace lumiwand::linux_sensors {

// Linux input codes this file and its users name.
inline constexpr unsigned kButtonSouth = 0x130;         // BTN_SOUTH, also BTN_A
inline constexpr unsigned kFirstGamepadButton = 0x130;  // BTN_GAMEPAD
inline constexpr unsigned kLastGamepadButton = 0x13e;   // BTN_THUMBR
inline constexpr unsigned kForceFeedbackRumble = 0x50;  // FF_RUMBLE

struct GamepadPart {
  std::filesystem::path node;     // e.g. /dev/input/event6 under the tree's root
  std::string nodeName;           // event6
  std::string name;               // the device's own name
  std::vector<unsigned> buttons;  // the key codes it reports, in increasing order
  bool rumble = false;            // it offers FF_RUMBLE
};

struct ControllerLed {
  std::filesystem::path folder;  // the LED's sysfs folder (brightness, max_brightness)
  std::string name;              // e.g. input20:rgb:indicator, 0005:057E:2009.0003:green:player-1
  bool multicolour = false;      // it has multi_intensity (a light bar)
};

struct ControllerParts {
  std::filesystem::path hidDevice;  // the HID parent's sysfs folder
  std::string uniq;                 // the motion node's uniq; empty when the driver sets none
  std::optional<GamepadPart> gamepad;
  std::vector<ControllerLed> leds;  // by name
};

// The parts of the controller whose motion sensor has the event node `motionNode` (event7), or
// nullopt when that node is not a HID controller's (a laptop's sensor, a node that is gone).
// Nothing is opened: sysfs alone says what there is.
std::optional<ControllerParts> findControllerParts(const SysfsTree& tree,
                                                   std::string_view motionNode);

// Whether bit `code` is set in a sysfs capability bitmap (hex words, the most significant first,
// as capabilities/key and capabilities/ff print them).
bool bitmapHas(std::string_view bitmap, unsigned code);

}  // namespace lumiwand::linux_sensors
