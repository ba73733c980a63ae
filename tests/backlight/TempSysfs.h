#pragma once

#include <filesystem>
#include <string>

namespace lumiwand::testing {

// A throw-away /sys tree holding LED class devices laid out as the kernel does: the class
// entry is a link to the device's directory, which holds brightness and max_brightness.
class TempSysfs {
 public:
  TempSysfs();
  ~TempSysfs();
  TempSysfs(const TempSysfs&) = delete;
  TempSysfs& operator=(const TempSysfs&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Adds an LED; max_brightness is written as given, so tests can plant bad values too.
  std::filesystem::path addLed(const std::string& name, const std::string& maxBrightness,
                               int brightness = 0);
  std::filesystem::path brightnessFile(const std::string& name) const;
  // The LED's brightness, or -1 when it cannot be read.
  int brightness(const std::string& name) const;
  void removeLed(const std::string& name);

 private:
  std::filesystem::path root_;
};

}  // namespace lumiwand::testing
