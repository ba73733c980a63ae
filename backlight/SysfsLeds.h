#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "backlight/LedDevice.h"

namespace lumiwand {

// A keyboard LED in the kernel's LED class: /sys/class/leds/<name>, name holding kbd_backlight.
struct KeyboardLed {
  std::string name;
  std::filesystem::path directory;
  int maxBrightness = 0;

  std::filesystem::path brightnessFile() const { return directory / "brightness"; }
};

// The keyboard LEDs under `sysfsRoot` ("/" on a real system) that have a usable
// max_brightness, in name order so the choice is the same on every start.
std::vector<KeyboardLed> findKeyboardLeds(const std::filesystem::path& sysfsRoot);

// Whether this process may write the LED's brightness file.
bool canWriteBrightness(const KeyboardLed& led);

// The LED's identity for every back-end that drives it: the device and inode of its brightness
// file, so a light in another sysfs tree (a test bed) is another light; its name if that fails.
std::string ledIdentity(const KeyboardLed& led);

// Reads or writes one integer attribute; errno values become the status.
LightStatus readSysfsInt(const std::filesystem::path& file, int& value);
LightStatus writeSysfsInt(const std::filesystem::path& file, int value);

// The LED driven by writing its brightness file directly.
class SysfsLedDevice final : public LedDevice {
 public:
  explicit SysfsLedDevice(KeyboardLed led);
  int maxBrightness() const override;
  LightStatus read(int& deviceLevel) override;
  LightStatus write(int deviceLevel) override;
  std::string name() const override;
  std::string identity() const override;

 private:
  KeyboardLed led_;
};

}  // namespace lumiwand
