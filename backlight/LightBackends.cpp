#include "backlight/LightBackends.h"

#include "backlight/FadingLightController.h"
#include "backlight/LogindLedDevice.h"
#include "backlight/SysfsLeds.h"
#include "backlight/UPowerKbdDevice.h"

namespace lumiwand {
namespace {

LightOpenResult openedOn(std::unique_ptr<LedDevice> device) {
  return LightOpenResult::opened(std::make_unique<FadingLightController>(std::move(device)));
}

}  // namespace

LightOpenResult openKeyboardLight(const LightEnvironment& environment) {
  if (auto upower = UPowerKbdDevice::open(environment.upowerBusAddress)) {
    return openedOn(std::move(upower));
  }
  const std::vector<KeyboardLed> leds = findKeyboardLeds(environment.sysfsRoot);
  if (leds.empty()) return LightOpenResult::notFound();

  for (const KeyboardLed& led : leds) {
    if (auto logind = LogindLedDevice::open(environment.logindBusAddress, led)) {
      return openedOn(std::move(logind));
    }
  }
  return openSysfsKeyboardLight(environment.sysfsRoot);
}

LightOpenResult openSysfsKeyboardLight(const std::filesystem::path& sysfsRoot) {
  const std::vector<KeyboardLed> leds = findKeyboardLeds(sysfsRoot);
  if (leds.empty()) return LightOpenResult::notFound();
  for (const KeyboardLed& led : leds) {
    if (canWriteBrightness(led)) return openedOn(std::make_unique<SysfsLedDevice>(led));
  }
  return LightOpenResult::refused(LightStatus::error(
      EACCES, leds.front().brightnessFile().string() +
                  " is not writable and neither UPower nor logind would set it"));
}

}  // namespace lumiwand
