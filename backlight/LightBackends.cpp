#include "backlight/LightBackends.h"

#include "backlight/FadingLightController.h"
#include "backlight/SysfsLeds.h"

namespace lumiwand {

LightOpenResult openedOnDevice(std::unique_ptr<LedDevice> device) {
  return LightOpenResult::opened(std::make_unique<FadingLightController>(std::move(device)));
}

LightOpenResult openSysfsKeyboardLight(const std::filesystem::path& sysfsRoot) {
  const std::vector<KeyboardLed> leds = findKeyboardLeds(sysfsRoot);
  if (leds.empty()) return LightOpenResult::notFound();
  for (const KeyboardLed& led : leds) {
    if (canWriteBrightness(led)) return openedOnDevice(std::make_unique<SysfsLedDevice>(led));
  }
  return LightOpenResult::refused(LightStatus::error(
      EACCES, leds.front().brightnessFile().string() +
                  " is not writable and neither UPower nor logind would set it"));
}

}  // namespace lumiwand
