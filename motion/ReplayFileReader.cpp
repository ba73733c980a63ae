#include "motion/ReplayFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/SysfsFile.h"

namespace lumiwand {
namespace {

using sysfs::UniqueFd;

constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;
constexpr std::size_t kMebibyte = std::size_t{1024} * 1024;

ReplayFileRead refused(const std::string& path, const std::string& reason) {
  ReplayFileRead read;
  read.parse.error = path + ": " + reason;
  return read;
}

std::string cannotRead(int error) { return std::string("cannot read: ") + std::strerror(error); }

// Empty when mode is that of a file a replay may read.
std::string modeProblem(mode_t mode) {
  if (S_ISDIR(mode)) return cannotRead(EISDIR);
  if (!S_ISREG(mode)) return "cannot read: not a regular file";
  return {};
}

std::string tooLarge(const ReplayLimits& limits) {
  return "larger than " + describeByteCount(limits.maxBytes) + ", the most a replay reads";
}

// Hands complete lines to the parser as the bytes arrive; keeps at most one line in memory.
class LineSplitter {
 public:
  LineSplitter(ReplayParser& parser, std::size_t maxLineBytes)
      : parser_(parser), maxLineBytes_(maxLineBytes) {}

  void feed(std::string_view bytes) {
    while (!bytes.empty() && !parser_.failed()) {
      // A plain scan: lines are a few bytes long, shorter than a library search pays off.
      const auto at = std::find(bytes.begin(), bytes.end(), '\n');
      const std::size_t end =
          at == bytes.end() ? std::string_view::npos : static_cast<std::size_t>(at - bytes.begin());
      const std::string_view piece = bytes.substr(0, end);
      if (pending_.size() + piece.size() > maxLineBytes_) {
        parser_.failAtNextLine("line longer than " + describeByteCount(maxLineBytes_));
        return;
      }
      if (end == std::string_view::npos) {
        pending_.append(piece);
        return;
      }
      if (pending_.empty()) {
        parser_.addLine(piece);
      } else {
        pending_.append(piece);
        parser_.addLine(pending_);
        pending_.clear();
      }
      bytes.remove_prefix(end + 1);
    }
  }

  // The last line may end without a line break.
  void finish() {
    if (!pending_.empty()) parser_.addLine(pending_);
    pending_.clear();
  }

 private:
  ReplayParser& parser_;
  std::size_t maxLineBytes_;
  std::string pending_;
};

}  // namespace

std::string describeByteCount(std::size_t bytes) {
  if (bytes >= kMebibyte && bytes % kMebibyte == 0) {
    return std::to_string(bytes / kMebibyte) + " MiB";
  }
  return std::to_string(bytes) + " bytes";
}

ReplayFileRead readReplayFile(const std::string& path, const ReplayLimits& limits,
                              const std::stop_token& stop) {
  // Looked at before opening: opening some devices already has effects, and a FIFO's writer
  // would be told that someone reads.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return refused(path, cannotRead(errno));
  if (auto problem = modeProblem(status.st_mode); !problem.empty()) return refused(path, problem);

  // Non-blocking, so that a file swapped for a FIFO after the look above cannot hold the open.
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.valid()) return refused(path, cannotRead(errno));
  if (::fstat(file.get(), &status) != 0) return refused(path, cannotRead(errno));
  if (auto problem = modeProblem(status.st_mode); !problem.empty()) return refused(path, problem);
  if (static_cast<std::uint64_t>(status.st_size) > limits.maxBytes) {
    return refused(path, tooLarge(limits));
  }

  ReplayParser parser(path, static_cast<std::size_t>(status.st_size));
  LineSplitter lines(parser, limits.maxLineBytes);
  std::array<char, kChunkBytes> chunk{};
  std::size_t total = 0;
  while (!parser.failed()) {
    if (stop.stop_requested()) return refused(path, "reading stopped");
    const ssize_t got = ::read(file.get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return refused(path, cannotRead(errno));
    if (got == 0) break;
    // The size checked above may not hold: the file can grow while it is read.
    total += static_cast<std::size_t>(got);
    if (total > limits.maxBytes) return refused(path, tooLarge(limits));
    lines.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
  }
  lines.finish();

  ReplayFileRead read;
  read.parse = std::move(parser).finish();
  read.identity = {static_cast<std::uint64_t>(status.st_dev),
                   static_cast<std::uint64_t>(status.st_ino)};
  return read;
}

}  // namespace lumiwand
