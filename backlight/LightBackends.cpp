/*
 * Opens a light by finding a writable LED, attaching the record of the user's level and handing
 * both to a fading controller. A missing record costs a warning, not the light.
 */
#include "backlight/LightBackends.h"

#include <cstdlib>

#include "backlight/FadingLightController.h"
#include "backlight/SharedLightLevel.h"
#include "backlight/SysfsLeds.h"
#include "platform/Log.h"

namespace lumiwand {
namespace {

// The record of the user's level this light shares with other instances of the app; without
// one, one line, and the light is given back as this instance found it.
std::unique_ptr<SharedLightLevel> sharedLevelOf(const LedDevice& device) {
  // An unset variable is passed on as an empty path, because building a string from a null pointer
  // is undefined.
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  std::string why;
  auto record =
      SharedLightLevel::open(runtimeDir != nullptr ? runtimeDir : "", device.identity(), why);
  if (!record) {
    processLog().write(LogMessage{.level = LogLevel::kWarning,
                                  .stream = LogStream::kSystemLog,
                                  .topic = "light",
                                  .text = "Keyboard light (" + device.name() +
                                          "): its level is not shared with other "
                                          "instances (" +
                                          why +
                                          "); quitting this one gives back the level it found"});
  }
  return record;
}

}  // namespace

LightOpenResult openedOnDevice(std::unique_ptr<LedDevice> device) {
  // Taken before the device is moved away on the next line, as the record is looked up by the
  // device's identity.
  std::unique_ptr<SharedLightLevel> sharedLevel = sharedLevelOf(*device);
  return FadingLightController::open(std::move(device), {}, std::move(sharedLevel));
}

LightOpenResult openSysfsKeyboardLight(const std::filesystem::path& sysfsRoot) {
  const std::vector<KeyboardLed> leds = findKeyboardLeds(sysfsRoot);
  if (leds.empty()) return LightOpenResult::notFound();
  for (const KeyboardLed& led : leds) {
    // The first writable LED decides the result: if its controller is refused, that refusal is
    // returned and later LEDs are not tried.
    if (canWriteBrightness(led)) return openedOnDevice(std::make_unique<SysfsLedDevice>(led));
  }
  // Reached only when at least one LED was found and none is writable; the reason names the first
  // of them.
  return LightOpenResult::refused(LightStatus::error(
      EACCES, leds.front().brightnessFile().string() +
                  " is not writable and neither UPower nor logind would set it"));
}

}  // namespace lumiwand
