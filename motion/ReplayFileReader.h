#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>

#include "motion/ReplayFile.h"

namespace lumiwand {

// A day of readings at 10 Hz, every line as long as a reading gets ("-128 -128 -128"), is about
// 13 MB; the cap leaves room for comments and longer sessions. In memory a reading takes three
// bytes however long its line (ReplayReadings), so a file at the cap holds at most half its
// size, when every line is as short as a reading gets ("0 0 0").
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

// Reads a motion file as it streams in, once, with room for its readings taken from its size up
// front. Only a regular file is read: a FIFO, a terminal or a device could keep the start
// waiting for ever or never end. A file over limits.maxBytes, or with a line over
// limits.maxLineBytes, is refused with an error instead of being held whole. Touches nothing
// but the file, so it may run on any thread: a file at the cap takes most of a second on a
// busy machine, which the window's thread must not spend.
// A read asked to stop ends at the next chunk with an error and no readings.
ReplayFileRead readReplayFile(const std::string& path, const ReplayLimits& limits = {},
                              const std::stop_token& stop = {});

// "32 MiB" or "4096 bytes": a limit as the messages about it show it.
std::string describeByteCount(std::size_t bytes);

}  // namespace lumiwand
