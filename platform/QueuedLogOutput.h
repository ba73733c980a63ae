#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Log.h"

namespace lumiwand {

// Hands lines to another output on a thread of its own, so that a writer never waits for the
// log's reader: a terminal stopped with Ctrl+S or a pipe nobody drains (`lumiwand --verbose
// 2>&1 | less`, unpaged) blocks that thread, never the window's. Lines keep their order and
// stay whole. While more than maxQueuedBytes wait, new lines are dropped and counted; once
// there is room again, the count comes first, as a system-log line of its own. Any thread may
// write. Should the thread not start (a thread limit), lines are written at once instead.
class QueuedLogOutput : public LogOutput {
 public:
  static constexpr std::size_t kMaxQueuedBytes = std::size_t{1024} * 1024;
  // At the end, what is queued is written if the reader takes it within this long; a reader
  // that does not never holds up the quit.
  static constexpr std::chrono::milliseconds kFlushBound{1'000};

  explicit QueuedLogOutput(LogOutput& output, std::size_t maxQueuedBytes = kMaxQueuedBytes,
                           std::chrono::milliseconds flushBound = kFlushBound);
  // Waits at most the flush bound for the queue to be written; a writer still blocked then is
  // left behind, and the process ends without it.
  ~QueuedLogOutput() override;
  QueuedLogOutput(const QueuedLogOutput&) = delete;
  QueuedLogOutput& operator=(const QueuedLogOutput&) = delete;

  void writeLine(LogLevel level, LogStream stream, std::string_view line) override;

 private:
  struct Queue;
  std::shared_ptr<Queue> queue_;
  std::chrono::milliseconds flushBound_;
};

// The text that stands in for lines dropped while the log's reader was not keeping up.
std::string droppedLinesNotice(std::uint64_t dropped);

}  // namespace lumiwand
