#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Reading small kernel attribute files: a descriptor that closes itself, a non-blocking open, one
// whole read, and a whole-integer read on top. The sensor drivers and the keyboard LED back-end
// read the same kind of file, so they read it the same way.
namespace lumiwand::sysfs {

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

// How reading one integer attribute went: 0 and value set, an errno from opening or reading,
// or notANumber when the file reads but does not hold exactly one whole number.
struct IntegerRead {
  static constexpr int kNotANumber = -1;
  int error = 0;
  std::int64_t value = 0;

  bool ok() const { return error == 0; }
};

// Reads a whole integer attribute ("3\n"); blocks as long as the file's read does.
IntegerRead readInteger(const std::filesystem::path& path);

}  // namespace lumiwand::sysfs
