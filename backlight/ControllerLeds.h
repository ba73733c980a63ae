#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backlight/LedDevice.h"
#include "backlight/LightController.h"
#include "backlight/SysfsLeds.h"
#include "platform/BladeColours.h"

// A game controller's light as one LED device, so that the keyboard light's client, worker and
// fades drive it unchanged. A light bar (a multicolour LED: multi_index names its channels,
// multi_intensity mixes them, brightness dims the mix) shows the blade's colour at the level
// asked for; player LEDs (on or off each) make a bar: the level lights as many of them, in name
// order, as it is a share of the whole.
namespace lumiwand {

// The colour the light bar shows: set by the caller's thread, read by the light's worker.
class LightColour {
 public:
  void set(Rgb colour) { packed_.store(pack(colour)); }
  Rgb get() const;

 private:
  static std::uint32_t pack(Rgb colour);
  std::atomic<std::uint32_t> packed_{0};
};

// multi_intensity for a colour: each channel multi_index names (red, green, blue; white as the
// colour's least part; anything else dark) on the LED's 0..maxBrightness.
std::vector<int> multiIntensityFor(Rgb colour, const std::vector<std::string>& channels,
                                   int maxBrightness);

// Which of a controller's LEDs (their sysfs folders, in name order) the light uses: the first
// multicolour one, else all of them.
std::vector<std::filesystem::path> lightLedsOf(const std::vector<std::filesystem::path>& folders);

// How one LED's brightness is written: directly, or by a service on the user's behalf; nullptr
// when nothing may write it.
using LedWriterOpener = std::function<std::unique_ptr<LedDevice>(const KeyboardLed& led)>;
// The direct write, where this process may write the brightness file.
std::unique_ptr<LedDevice> openWritableLed(const KeyboardLed& led);

struct ControllerLightOpening {
  LightOpenResult light;
  // Set when the light bar's level can be driven but not its colour (multi_intensity not
  // writable): the light shows in the controller's own colour.
  std::string colourRefused;
};

// The light over `folders` (a controller's LEDs), its fades on a worker of its own; refused,
// with the reason, when one of its LEDs cannot be written.
ControllerLightOpening openControllerLight(const std::vector<std::filesystem::path>& folders,
                                           const LedWriterOpener& openWriter,
                                           std::shared_ptr<const LightColour> colour);

}  // namespace lumiwand
