#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "motion/ReplayFile.h"

namespace lumiwand {

// A day of readings at 10 Hz, every line as long as a reading gets ("-128 -128 -128"), is about
// 13 MB; the cap leaves room for comments and longer sessions while a replay stays a few tens
// of MB in memory.
inline constexpr std::size_t kMaxReplayBytes = std::size_t{32} * 1024 * 1024;
// A reading needs at most 15 bytes; the rest of the room is for comments.
inline constexpr std::size_t kMaxReplayLineBytes = 4096;

struct ReplayLimits {
  std::size_t maxBytes = kMaxReplayBytes;
  std::size_t maxLineBytes = kMaxReplayLineBytes;  // without the line break
};

// Which file a name leads to, whatever the name: two names of one file compare equal.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct ReplayFileRead {
  ReplayParse parse;      // an error naming the file when it could not be read or was refused
  FileIdentity identity;  // of the file that was read
};

// Reads a motion file as it streams in. Only a regular file is read: a FIFO, a terminal or a
// device could keep the start waiting for ever or never end. A file over limits.maxBytes, or
// with a line over limits.maxLineBytes, is refused with an error instead of being held whole.
ReplayFileRead readReplayFile(const std::string& path, const ReplayLimits& limits = {});

// "32 MiB" or "4096 bytes": a limit as the messages about it show it.
std::string describeByteCount(std::size_t bytes);

}  // namespace lumiwand
