#pragma once

#include <string>

#include "backlight/LightStatus.h"

namespace lumiwand {

// One LED (a keyboard's, a controller's) as a back-end reaches it, in the device's own units
// (0..maxBrightness). Calls may come from the caller's thread and from the fade worker, never at
// the same time.
class LedDevice {
 public:
  virtual ~LedDevice() = default;
  virtual int maxBrightness() const = 0;
  virtual LightStatus read(int& deviceLevel) = 0;
  virtual LightStatus write(int deviceLevel) = 0;
  virtual std::string name() const = 0;
  // What tells this light from every other on the machine, whichever back-end drives it, so
  // that instances of the app on the same light share its user's level; the name by default.
  virtual std::string identity() const { return name(); }
  // Puts the light back as the user had it, given the level first read from it. A light that
  // keeps more than one level (a colour, several LEDs) puts back all it had.
  virtual LightStatus giveBack(int deviceLevel) { return write(deviceLevel); }
};

}  // namespace lumiwand
