/*
 * Keeps the user's level of one light in a small locked file that concurrent instances share.
 * open() walks from the runtime directory to the record through descriptors, checking each before
 * it goes on, and hands the last two to the object. join() then uses the directory's descriptor as
 * a short mutex and the record's lock as the sign of who is alive. The object must outlive the
 * last write to the light, since destroying it drops that sign.
 */
#include "backlight/SharedLightLevel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace lumiwand {
namespace {

constexpr char kDirectoryName[] = "lumiwand";
constexpr char kFilePrefix[] = "light-";
constexpr char kFileSuffix[] = ".level";
constexpr mode_t kOwnerOnlyDirectory = 0700;
constexpr mode_t kOwnerOnlyFile = 0600;
// Only write permission counts here: a directory or file that others may merely read is accepted.
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;
// Another instance holds the directory's lock only while it reads or writes a few bytes; one
// that holds it longer is stuck, and this light goes on without the record.
constexpr std::chrono::milliseconds kJoinDeadline{500};
// With the 500 ms deadline this gives about fifty tries before joining is given up.
constexpr std::chrono::milliseconds kJoinRetry{10};
// The longest level, 2147483647, takes ten digits and a newline, so a whole record fits in one
// read.
constexpr std::size_t kLevelDigits = 16;
// Far below a file name's limit; a longer identity (a bus address) is told apart by its hash.
constexpr std::size_t kLongestKeptIdentity = 100;

// Reads errno, so it has to run before another system call, such as the close() in open(), can
// overwrite it.
std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Whether an open file is ours alone to trust: owned by this user and writable by no one else.
bool safelyOurs(int fd, bool directory, const std::string& what, std::string& why) {
  // Asks about the open descriptor, not the path, so the answer holds for the very file used
  // afterwards, even if the name is pointed elsewhere meanwhile.
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    why = systemError(what);
    return false;
  }
  if (directory ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) {
    why = what + " is not a " + (directory ? "directory" : "regular file");
  } else if (info.st_uid != ::getuid()) {
    why = what + " belongs to another user";
  } else if ((info.st_mode & kWritableByOthers) != 0) {
    why = what + " may be written by others";
  } else {
    return true;
  }
  return false;
}

// flock() has no timeout, so the lock is polled without blocking. A lock held elsewhere or a
// signal leads to another try until the deadline; other errors give up at once.
bool lockWithin(int fd, int operation, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (::flock(fd, operation | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kJoinRetry);
  }
  return true;
}

bool writeLevel(int fd, int level) {
  const std::string text = std::to_string(level) + "\n";
  // Emptied first: if the write then fails outright, the record is left empty, which readLevel()
  // refuses, and not with an outdated level.
  if (::ftruncate(fd, 0) != 0) return false;
  return ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

// Accepts "128" or "128\n", but not an empty record, "12x" or "-1". `level` may already be
// overwritten when this fails, as with "-1", so callers must not use it then.
bool readLevel(int fd, int& level) {
  std::array<char, kLevelDigits> text{};
  const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
  if (got <= 0) return false;
  const char* end = text.data() + got;
  const auto [next, error] = std::from_chars(text.data(), end, level);
  return error == std::errc() && level >= 0 && next != text.data() &&
         (next == end || *next == '\n');
}

}  // namespace

std::string sharedLevelFileName(const std::string& device) {
  std::string name = kFilePrefix;
  // The hash covers the whole identity, so two that share their first 100 characters still get
  // different names. With a 20-digit hash, the prefix and the suffix the name comes to 133
  // characters.
  const std::string identity = device.size() <= kLongestKeptIdentity
                                   ? device
                                   : device.substr(0, kLongestKeptIdentity) + "-" +
                                         std::to_string(std::hash<std::string>{}(device));
  for (const char c : identity) {
    // Spelled-out ranges do not depend on the locale, as isalnum() would; each byte of a non-ASCII
    // character becomes its own '_'.
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-';
    name += kept ? c : '_';
  }
  return name + kFileSuffix;
}

std::unique_ptr<SharedLightLevel> SharedLightLevel::open(const std::filesystem::path& runtimeDir,
                                                         const std::string& device,
                                                         std::string& why) {
  if (runtimeDir.empty() || !runtimeDir.is_absolute()) {
    why = "no runtime directory (XDG_RUNTIME_DIR)";
    return nullptr;
  }
  const int base = ::open(runtimeDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base < 0) {
    why = systemError(runtimeDir.string());
    return nullptr;
  }
  const bool baseOurs = safelyOurs(base, true, runtimeDir.string(), why);
  // EEXIST is the normal case after the first start. The mode applies only to a directory made
  // here, so one that was already there is checked below like any other.
  if (baseOurs && ::mkdirat(base, kDirectoryName, kOwnerOnlyDirectory) != 0 && errno != EEXIST) {
    why = systemError((runtimeDir / kDirectoryName).string());
  }
  const int directory =
      baseOurs ? ::openat(base, kDirectoryName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
               : -1;
  // A message left by mkdirat() names the earlier cause and is kept.
  if (baseOurs && directory < 0 && why.empty()) {
    why = systemError((runtimeDir / kDirectoryName).string());
  }
  ::close(base);
  if (directory < 0) return nullptr;

  const std::filesystem::path where = runtimeDir / kDirectoryName;
  const std::string name = sharedLevelFileName(device);
  int record = -1;
  if (safelyOurs(directory, true, where.string(), why)) {
    // Without O_TRUNC, because a running instance may have its level in there. O_CLOEXEC matters
    // for the lock too: a child process inheriting the descriptor would keep the lock alive after
    // this instance has gone.
    record = ::openat(directory, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                      kOwnerOnlyFile);
    if (record < 0) {
      why = systemError((where / name).string());
    } else if (!safelyOurs(record, false, (where / name).string(), why)) {
      ::close(record);
      record = -1;
    }
  }
  if (record < 0) {
    ::close(directory);
    return nullptr;
  }
  return std::unique_ptr<SharedLightLevel>(new SharedLightLevel(directory, record));
}

SharedLightLevel::SharedLightLevel(int directory, int record)
    : directory_(directory), record_(record) {}

SharedLightLevel::~SharedLightLevel() {
  ::close(record_);
  ::close(directory_);
}

int SharedLightLevel::join(int current) {
  if (!lockWithin(directory_, LOCK_EX, kJoinDeadline)) return current;
  int level = current;
  // Fails as long as any other instance holds its shared lock. Say the first finds level 2,
  // records it and darkens the light: a second one reads 0 from the device, is refused here and
  // gets 2 from the record.
  if (::flock(record_, LOCK_EX | LOCK_NB) == 0) {
    // No other instance is alive: what the light shows now is the user's.
    writeLevel(record_, current);
  } else if (!readLevel(record_, level)) {
    // Undoes whatever a failed readLevel() left in `level`.
    level = current;
  }
  // The directory's lock is still held, so nobody can slip in while this one turns shared.
  ::flock(record_, LOCK_SH | LOCK_NB);
  ::flock(directory_, LOCK_UN);
  return level;
}

}  // namespace lumiwand
