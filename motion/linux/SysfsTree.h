#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SysfsFile.h"

namespace lumiwand::linux_sensors {

// The drivers read through the shared sysfs file helpers under their own namespace's names.
using sysfs::openForReading;
using sysfs::readAttribute;
using sysfs::UniqueFd;

// The /sys tree seen from a root folder, "/" on a real machine or a test's temporary tree.
// Every path the drivers name is relative to that root, so the same code reads both.
class SysfsTree {
 public:
  explicit SysfsTree(std::filesystem::path root) : root_(std::move(root)) {}

  std::filesystem::path path(std::string_view relative) const { return root_ / relative; }
  // Something other than a folder exists there (a regular file, a FIFO, a device node).
  bool hasFile(std::string_view relative) const;
  bool hasFolder(std::string_view relative) const;
  // The entries of a folder, sorted by name; empty when it cannot be listed.
  std::vector<std::string> list(std::string_view relative) const;
  // A small attribute of a regular file, read at once; empty when missing or unreadable.
  std::string readSmall(std::string_view relative) const;

 private:
  std::filesystem::path root_;
};

}  // namespace lumiwand::linux_sensors
