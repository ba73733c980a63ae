#include "motion/linux/SysfsTree.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace lumiwand::linux_sensors {
namespace {

// sysfs attributes never exceed one page.
constexpr std::size_t kMaxAttributeBytes = 4096;

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

UniqueFd openForReading(const std::filesystem::path& path, int& error) {
  // Non-blocking for the open only: a FIFO without a writer would otherwise hold the caller.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    error = errno;
    return fd;
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
    error = errno;
    return UniqueFd();
  }
  error = 0;
  return fd;
}

bool readAttribute(int fd, std::string& text) {
  text.assign(kMaxAttributeBytes, '\0');
  std::size_t filled = 0;
  while (filled < kMaxAttributeBytes) {
    const ssize_t got = ::read(fd, text.data() + filled, kMaxAttributeBytes - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      text.clear();
      return false;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  text.resize(filled);
  return true;
}

bool SysfsTree::hasFile(std::string_view relative) const {
  std::error_code error;
  const auto status = std::filesystem::status(path(relative), error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool SysfsTree::hasFolder(std::string_view relative) const {
  std::error_code error;
  return std::filesystem::is_directory(path(relative), error);
}

std::vector<std::string> SysfsTree::list(std::string_view relative) const {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(path(relative), error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string SysfsTree::readSmall(std::string_view relative) const {
  // Read on the caller's thread, so only what cannot block: a regular file.
  std::error_code status;
  if (!std::filesystem::is_regular_file(path(relative), status)) return {};
  int error = 0;
  const UniqueFd fd = openForReading(path(relative), error);
  std::string text;
  if (!fd.valid() || !readAttribute(fd.get(), text)) return {};
  return text;
}

}  // namespace lumiwand::linux_sensors
