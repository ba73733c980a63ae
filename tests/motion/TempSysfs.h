#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace lumiwand::testing {

// A throw-away root folder that a test fills with the /sys files of the machine it pretends
// to be; removed with everything in it when the test ends.
class TempSysfs {
 public:
  TempSysfs() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lumiwand-motion-XXXXXX").string();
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

 private:
  std::filesystem::path root_;
};

}  // namespace lumiwand::testing
