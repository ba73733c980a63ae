/*
 * Turns a path into an integer in three steps: open, read the bytes, parse them. UniqueFd carries
 * the descriptor through and closes it on every return. Failures travel as errno values, which
 * readAttribute leaves in errno itself for readInteger to pick up at once.
 */
#include "platform/SysfsFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/SysfsParsers.h"

namespace lumiwand::sysfs {
namespace {

// sysfs attributes never exceed one page.
constexpr std::size_t kMaxAttributeBytes = 4096;

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this check a self-move would close the descriptor it is about to keep.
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
  // The caller owns the descriptor now; -1 keeps the destructor from closing it too.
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
    // Saved before fd is destroyed, because its close may overwrite errno.
    error = errno;
    return UniqueFd();
  }
  error = 0;
  return fd;
}

bool readAttribute(int fd, std::string& text) {
  text.assign(kMaxAttributeBytes, '\0');
  std::size_t filled = 0;
  // One read may give fewer bytes than asked, so this goes on to end of file or a full page;
  // anything longer is cut without an error.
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

IntegerRead readInteger(const std::filesystem::path& path) {
  IntegerRead result;
  const UniqueFd fd = openForReading(path, result.error);
  if (!fd.valid()) return result;
  std::string text;
  if (!readAttribute(fd.get(), text)) {
    result.error = errno;
    return result;
  }
  const auto value = parseInteger(text);
  if (!value) {
    result.error = IntegerRead::kNotANumber;
    return result;
  }
  result.value = *value;
  return result;
}

}  // namespace lumiwand::sysfs
