/*
 * Finds keyboard lights in the kernel's LED class and drives one through its attribute files.
 * findKeyboardLeds() yields the usable LEDs, and a SysfsLedDevice built from one reads and writes
 * its brightness through the same two integer helpers. Failures come back as a LightStatus with an
 * errno value and the file's path, so callers can tell a busy device from a lost one.
 */
#include "backlight/SysfsLeds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <system_error>

#include "platform/SysfsFile.h"

namespace lumiwand {
namespace {

constexpr char kLedClass[] = "sys/class/leds";
constexpr char kKeyboardMarker[] = "kbd_backlight";

LightStatus errnoStatus(int error, const std::filesystem::path& file) {
  return LightStatus::error(error, file.string());
}

// Checked before the cast to int, which would turn 3000000000 into a different number.
bool fitsInInt(std::int64_t value) {
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

}  // namespace

LightStatus readSysfsInt(const std::filesystem::path& file, int& value) {
  const sysfs::IntegerRead got = sysfs::readInteger(file);
  // kNotANumber is sorted out first because it is the reader's own code and must not be passed on
  // as an errno value. `value` is left untouched on every failure.
  if (got.error == sysfs::IntegerRead::kNotANumber || (got.ok() && !fitsInInt(got.value))) {
    return LightStatus::error(EIO, file.string() + " does not hold a number");
  }
  if (!got.ok()) return errnoStatus(got.error, file);
  value = static_cast<int>(got.value);
  return LightStatus::success();
}

LightStatus writeSysfsInt(const std::filesystem::path& file, int value) {
  // Without O_CREAT, so an LED that has gone is reported as an error.
  const sysfs::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd.valid()) return errnoStatus(errno, file);
  const std::string text = std::to_string(value) + "\n";
  ssize_t put = 0;
  do {
    put = ::write(fd.get(), text.data(), text.size());
  } while (put < 0 && errno == EINTR);
  if (put < 0) return errnoStatus(errno, file);
  // The rest is not sent in a second write: sysfs takes each write as a whole value, so the "28\n"
  // left over from "128\n" would set 28.
  if (static_cast<std::size_t>(put) != text.size()) {
    return LightStatus::error(EIO, file.string() + " took a partial write");
  }
  return LightStatus::success();
}

std::vector<KeyboardLed> findKeyboardLeds(const std::filesystem::path& sysfsRoot) {
  std::vector<KeyboardLed> leds;
  std::error_code error;
  // With the error code, a system that has no LED class gives an empty list, not an exception.
  std::filesystem::directory_iterator entries(sysfsRoot / kLedClass, error);
  if (error) return leds;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (name.find(kKeyboardMarker) == std::string::npos) continue;
    KeyboardLed led{name, entry.path(), 0};
    if (!readSysfsInt(led.directory / "max_brightness", led.maxBrightness).ok()) continue;
    // A maximum of 0 leaves no step at which the light could be lit.
    if (led.maxBrightness <= 0) continue;
    leds.push_back(std::move(led));
  }
  std::sort(leds.begin(), leds.end(),
            [](const KeyboardLed& a, const KeyboardLed& b) { return a.name < b.name; });
  return leds;
}

bool canWriteBrightness(const KeyboardLed& led) {
  // access() answers for the real user id and for this moment only, so a later write can still
  // fail and reports that itself.
  return ::access(led.brightnessFile().c_str(), W_OK) == 0;
}

SysfsLedDevice::SysfsLedDevice(KeyboardLed led) : led_(std::move(led)) {}

int SysfsLedDevice::maxBrightness() const { return led_.maxBrightness; }

LightStatus SysfsLedDevice::read(int& deviceLevel) {
  return readSysfsInt(led_.brightnessFile(), deviceLevel);
}

// The level goes out as given; keeping it within 0..maxBrightness is up to the caller.
LightStatus SysfsLedDevice::write(int deviceLevel) {
  return writeSysfsInt(led_.brightnessFile(), deviceLevel);
}

std::string SysfsLedDevice::name() const { return "sysfs " + led_.name; }

std::string SysfsLedDevice::identity() const { return ledIdentity(led_); }

std::string ledIdentity(const KeyboardLed& led) {
  struct stat info {};
  // stat() follows links, so an LED reached by different paths keeps one identity. Device 24 and
  // inode 1051 give "led-24-1051".
  if (::stat(led.brightnessFile().c_str(), &info) != 0) return "led-" + led.name;
  return "led-" + std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino);
}

}  // namespace lumiwand
