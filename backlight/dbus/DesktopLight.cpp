/*
 * Picks the route to a light by trying candidates in order and keeping the first that opens. The
 * keyboard path scans sysfs only once UPower has yielded no device, and a controller LED skips
 * UPower altogether.
 */
#include "backlight/dbus/DesktopLight.h"

#include "backlight/ControllerLeds.h"
#include "backlight/LightBackends.h"
#include "backlight/SysfsLeds.h"
#include "backlight/dbus/LogindLedDevice.h"
#include "backlight/dbus/UPowerKbdDevice.h"

namespace lumiwand {

LightOpenResult openKeyboardLight(const LightEnvironment& environment) {
  if (auto upower = UPowerKbdDevice::open(environment.upowerBusAddress)) {
    return openedOnDevice(std::move(upower));
  }
  const std::vector<KeyboardLed> leds = findKeyboardLeds(environment.sysfsRoot);
  if (leds.empty()) return LightOpenResult::notFound();

  // With several LEDs, scan order decides: the first one logind agrees to set is used.
  for (const KeyboardLed& led : leds) {
    if (auto logind = LogindLedDevice::open(environment.logindBusAddress, led)) {
      return openedOnDevice(std::move(logind));
    }
  }
  return openSysfsKeyboardLight(environment.sysfsRoot);
}

std::unique_ptr<LedDevice> openControllerLed(const LightEnvironment& environment,
                                             const KeyboardLed& led) {
  if (auto direct = openWritableLed(led)) return direct;
  return LogindLedDevice::open(environment.logindBusAddress, led);
}

}  // namespace lumiwand
