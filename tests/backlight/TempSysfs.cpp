/*
 * Builds and removes a small /sys tree in the temporary directory for the LED tests. Device files
 * live under sys/devices/platform and are reached through links in sys/class/leds, so reads by LED
 * name follow the link. The constructor must have made both parent directories before an LED can
 * be added.
 */
#include "tests/backlight/TempSysfs.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace lumiwand::testing {
namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& file, const std::string& text) {
  std::ofstream out(file);
  out << text << '\n';
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

TempSysfs::TempSysfs() {
  std::string pattern = (fs::temp_directory_path() / "lumiwand-sysfs.XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  // Readable by anyone: some tests look at the tree as an unprivileged user.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  fs::create_directories(root_ / "sys/class/leds");
  fs::create_directories(root_ / "sys/devices/platform");
}

TempSysfs::~TempSysfs() {
  // The error_code overload keeps a failed clean-up from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

fs::path TempSysfs::addLed(const std::string& name, const std::string& maxBrightness,
                           int brightness) {
  const fs::path device = root_ / "sys/devices/platform" / name;
  fs::create_directories(device);
  writeText(device / "max_brightness", maxBrightness);
  writeText(device / "brightness", std::to_string(brightness));
  // The target is relative to the link's own directory: two levels up from sys/class/leds is sys.
  fs::create_directory_symlink(fs::path("../../devices/platform") / name,
                               root_ / "sys/class/leds" / name);
  return device / "brightness";
}

fs::path TempSysfs::brightnessFile(const std::string& name) const {
  return root_ / "sys/class/leds" / name / "brightness";
}

int TempSysfs::brightness(const std::string& name) const {
  std::ifstream in(brightnessFile(name));
  int value = -1;
  in >> value;
  // A failed parse stores 0 in value, so the stream state decides, not the number.
  return in ? value : -1;
}

void TempSysfs::removeLed(const std::string& name) {
  fs::remove_all(root_ / "sys/devices/platform" / name);
  // Removes the link itself, which dangles by now; the name can then be added again.
  fs::remove(root_ / "sys/class/leds" / name);
}

}  // namespace lumiwand::testing
