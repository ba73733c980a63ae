#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumiwand::testing {

// A throw-away root folder that a test fills with the /sys files of the machine it pretends
// to be (sensors by their files, keyboard LEDs by addLed); removed with everything in it when
// the test ends.
class TempSysfs {
 public:
  TempSysfs() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lumiwand-sysfs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    // Readable by everyone, so a check can also run as an unprivileged user.
    std::filesystem::permissions(root_, std::filesystem::perms(0755));
  }
  ~TempSysfs() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempSysfs(const TempSysfs&) = delete;
  TempSysfs& operator=(const TempSysfs&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path path(const std::string& relative) const { return root_ / relative; }

  void folder(const std::string& relative) const {
    std::filesystem::create_directories(path(relative));
  }

  void write(const std::string& relative, const std::string& text) const {
    std::filesystem::create_directories(path(relative).parent_path());
    std::ofstream(path(relative), std::ios::binary | std::ios::trunc) << text;
  }

  void fifo(const std::string& relative) const {
    std::filesystem::create_directories(path(relative).parent_path());
    if (::mkfifo(path(relative).c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
  }

  // A relative symbolic link, as sysfs links its class and bus folders to the device.
  void link(const std::string& relative, const std::string& target) const {
    std::filesystem::create_directories(path(relative).parent_path());
    std::filesystem::create_directory_symlink(target, path(relative));
  }

  // An LED class device laid out as the kernel does: the class entry links to the device's
  // folder, which holds brightness and max_brightness. max_brightness is written as given, so a
  // test can plant bad values too.
  std::filesystem::path addLed(const std::string& name, const std::string& maxBrightness,
                               int brightness = 0) const {
    const std::string device = std::string(kLedDevices) + name;
    write(device + "/max_brightness", maxBrightness + "\n");
    write(device + "/brightness", std::to_string(brightness) + "\n");
    link(std::string(kLedClass) + name, "../../devices/platform/" + name);
    return path(device + "/brightness");
  }
  std::filesystem::path brightnessFile(const std::string& name) const {
    return path(std::string(kLedClass) + name + "/brightness");
  }
  // The LED's brightness, or -1 when it cannot be read.
  int brightness(const std::string& name) const {
    std::ifstream in(brightnessFile(name));
    int value = -1;
    in >> value;
    return in ? value : -1;
  }
  void removeLed(const std::string& name) const {
    std::filesystem::remove_all(path(std::string(kLedDevices) + name));
    std::filesystem::remove(path(std::string(kLedClass) + name));
  }

 private:
  static constexpr std::string_view kLedClass = "sys/class/leds/";
  static constexpr std::string_view kLedDevices = "sys/devices/platform/";

  std::filesystem::path root_;
};

}  // namespace lumiwand::testing
