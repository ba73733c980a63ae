#include "platform/QueuedLogOutput.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace lumiwand {
namespace {

// What a queued line costs beyond its text, so that a flood of empty lines is bounded too.
constexpr std::size_t kLineOverhead = 64;

struct Line {
  LogLevel level;
  LogStream stream;
  std::string text;
};

std::size_t costOf(const Line& line) { return line.text.size() + kLineOverhead; }

}  // namespace

std::string droppedLinesNotice(std::uint64_t dropped) {
  return std::to_string(dropped) + " log lines dropped: the log's reader was not keeping up";
}

// Shared with the writer thread, which may outlive the QueuedLogOutput (see its destructor).
struct QueuedLogOutput::Queue {
  explicit Queue(LogOutput& target, std::size_t limit) : output(target), maxBytes(limit) {}

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return !lines.empty() || stopping; });
      if (lines.empty()) break;
      Line line = std::move(lines.front());
      lines.pop_front();
      queuedBytes -= costOf(line);
      lock.unlock();
      output.writeLine(line.level, line.stream, line.text);
      lock.lock();
      if (lines.empty()) drained.notify_all();
    }
    finished = true;
    drained.notify_all();
  }

  LogOutput& output;
  const std::size_t maxBytes;
  std::mutex mutex;
  std::condition_variable changed;  // a line came, or the end
  std::condition_variable drained;  // the queue ran empty, or the writer ended
  std::deque<Line> lines;
  std::size_t queuedBytes = 0;
  std::uint64_t dropped = 0;
  bool stopping = false;
  bool finished = false;
};

QueuedLogOutput::QueuedLogOutput(LogOutput& output, std::size_t maxQueuedBytes,
                                 std::chrono::milliseconds flushBound)
    : queue_(std::make_shared<Queue>(output, maxQueuedBytes)), flushBound_(flushBound) {
  try {
    std::thread([queue = queue_] { queue->run(); }).detach();
  } catch (const std::system_error&) {
    queue_->finished = true;  // no writer: writeLine writes at once
  }
}

QueuedLogOutput::~QueuedLogOutput() {
  std::unique_lock lock(queue_->mutex);
  queue_->stopping = true;
  queue_->changed.notify_all();
  // The writer is detached from the start: at the bound it is simply no longer waited for.
  queue_->drained.wait_for(lock, flushBound_, [this] { return queue_->finished; });
}

void QueuedLogOutput::writeLine(LogLevel level, LogStream stream, std::string_view line) {
  std::unique_lock lock(queue_->mutex);
  if (queue_->finished) {
    lock.unlock();
    queue_->output.writeLine(level, stream, line);
    return;
  }
  Line queued{level, stream, std::string(line)};
  if (queue_->queuedBytes + costOf(queued) > queue_->maxBytes) {
    ++queue_->dropped;
    return;
  }
  if (queue_->dropped > 0) {
    // The count takes the place of the lines it stands for, even if it overfills a little.
    Line notice{LogLevel::kWarning, LogStream::kSystemLog, droppedLinesNotice(queue_->dropped)};
    queue_->queuedBytes += costOf(notice);
    queue_->lines.push_back(std::move(notice));
    queue_->dropped = 0;
  }
  queue_->queuedBytes += costOf(queued);
  queue_->lines.push_back(std::move(queued));
  queue_->changed.notify_one();
}

}  // namespace lumiwand
