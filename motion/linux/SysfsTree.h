#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumiwand::linux_sensors {

// A file descriptor that closes itself.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();

 private:
  int fd_ = -1;
};

// Opens a file for reading; on failure the descriptor is invalid and error holds errno.
// A FIFO or a device node never blocks the opener; reads through the descriptor may block.
UniqueFd openForReading(const std::filesystem::path& path, int& error);

// Reads what the descriptor gives, up to one sysfs page; false on a read error.
bool readAttribute(int fd, std::string& text);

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
