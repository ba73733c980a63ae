#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "backlight/LedDevice.h"
#include "backlight/LightController.h"
#include "backlight/SysfsLeds.h"

namespace lumiwand {

// Where the back-ends look. A real process uses the defaults; tests point them at a
// temporary /sys tree and a private bus.
struct LightEnvironment {
  std::filesystem::path sysfsRoot = "/";
  std::string upowerBusAddress;  // empty: the system bus
  std::string logindBusAddress;  // empty: the system bus
};

// Opens the keyboard light through the first back-end that can drive it: UPower, then
// logind (writes) with sysfs (reads), then the LED's brightness file written directly.
// A keyboard LED that none of them may set is "found but refused".
LightOpenResult openKeyboardLight(const LightEnvironment& environment);

}  // namespace lumiwand

namespace lumiwand {

// One of a game controller's LEDs: its brightness file written directly where this process may,
// else set by logind for the session in the foreground on the controller's seat; nullptr when
// neither will.
std::unique_ptr<LedDevice> openControllerLed(const LightEnvironment& environment,
                                             const KeyboardLed& led);

}  // namespace lumiwand
