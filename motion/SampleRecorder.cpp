#include "motion/SampleRecorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "motion/ReplayFile.h"
#include "platform/Log.h"
#include "platform/OneLine.h"

namespace lumiwand {
namespace {

using sysfs::UniqueFd;

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as any new file
constexpr std::string_view kSourceComment = "# source: ";

// Every message of a running recording goes through here: one line on standard error.
void say(const std::string& message) {
  logToStandardError("recorder", "lumiwand: " + message, LogLevel::kError);
}

std::string cannotRecord(const std::string& path, const std::string& reason) {
  return "cannot record motion to '" + path + "': " + reason;
}

// Empty when mode is that of a file a recording may replace.
std::string modeProblem(mode_t mode) {
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (!S_ISREG(mode)) return "not a regular file";
  return {};
}

}  // namespace

std::unique_ptr<SampleRecorder> SampleRecorder::start(const std::string& path,
                                                      std::optional<FileIdentity> replayed,
                                                      std::string& error, std::size_t maxBytes) {
  // A FIFO or a device is refused before it is opened: opening one can wait for a reader or
  // have effects of its own.
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (auto problem = modeProblem(status.st_mode); !problem.empty()) {
      error = cannotRecord(path, problem);
      return nullptr;
    }
  }
  // Opened without emptying it, so that a file refused below keeps what it holds; and
  // non-blocking, so that a FIFO put in its place meanwhile cannot hold the start.
  UniqueFd file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kNewFileMode));
  if (!file.valid() || ::fstat(file.get(), &status) != 0) {
    error = cannotRecord(path, std::strerror(errno));
    return nullptr;
  }
  if (auto problem = modeProblem(status.st_mode); !problem.empty()) {
    error = cannotRecord(path, problem);
    return nullptr;
  }
  const FileIdentity identity{static_cast<std::uint64_t>(status.st_dev),
                              static_cast<std::uint64_t>(status.st_ino)};
  if (replayed && *replayed == identity) {
    error = cannotRecord(path, "it is the file being replayed");
    return nullptr;
  }
  if (::ftruncate(file.get(), 0) != 0) {
    error = cannotRecord(path, std::strerror(errno));
    return nullptr;
  }
  return std::unique_ptr<SampleRecorder>(
      new SampleRecorder(path, std::move(file), identity, maxBytes));
}

void SampleRecorder::onSample(const std::int32_t* sample) {
  writeLine(formatReplayLine(sample) + "\n");
}

void SampleRecorder::continueWith(std::string_view source, std::optional<FileIdentity> replayed) {
  if (!file_.valid()) return;
  if (replayed && *replayed == identity_) {
    stop("it is now the file being replayed");
    return;
  }
  // A file name may hold a line break, which would end the comment and start a bad line, and
  // may be longer than the longest line a replay reads.
  std::string comment = std::string(kSourceComment) + oneLine(source);
  comment.resize(std::min(comment.size(), kMaxReplayLineBytes));
  writeLine(comment + "\n");
}

void SampleRecorder::writeLine(const std::string& line) {
  if (!file_.valid()) return;
  if (complete_ + line.size() > maxBytes_) {
    stop("it reached " + describeByteCount(maxBytes_) + ", the most a replay reads");
    return;
  }
  if (const int error = writeWhole(line); error != 0) {
    std::string why = std::strerror(error);
    if (::ftruncate(file_.get(), static_cast<off_t>(complete_)) != 0) {
      why += "; its last line may be cut short (" + std::string(std::strerror(errno)) + ")";
    }
    stop(why);
    return;
  }
  complete_ += line.size();
}

int SampleRecorder::writeWhole(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(file_.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    // A regular file that takes nothing has no room left.
    if (written == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

void SampleRecorder::stop(const std::string& why) {
  file_ = UniqueFd();
  say("stopped recording motion to '" + path_ + "': " + why);
}

}  // namespace lumiwand
