// The log's queue between the threads that write lines and a reader that may stop reading.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/QueuedLogOutput.h"

namespace lumiwand {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Far more than any write to a queue takes; a write that waits for the reader takes forever.
constexpr milliseconds kWriteBound{500};
constexpr milliseconds kShortFlush{200};
constexpr milliseconds kWaitBound{10'000};
constexpr milliseconds kRetry{50};

// An output whose reader can be stopped: while it is, every line waits, as in a write to a
// full pipe. Keeps the lines it took, with their stream.
class StoppableOutput : public LogOutput {
 public:
  void writeLine(LogLevel, LogStream stream, std::string_view line) override {
    std::unique_lock lock(mutex_);
    resumed_.wait(lock, [this] { return !stopped_; });
    lines_.push_back((stream == LogStream::kSystemLog ? "syslog: " : "") + std::string(line));
    taken_.notify_all();
  }
  void stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  void resume() {
    const std::lock_guard lock(mutex_);
    stopped_ = false;
    resumed_.notify_all();
  }
  std::vector<std::string> waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    taken_.wait_for(lock, kWaitBound, [&] { return lines_.size() >= count; });
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable resumed_;
  std::condition_variable taken_;
  bool stopped_ = false;
  std::vector<std::string> lines_;
};

TEST(QueuedLogOutputTest, KeepsTheOrderOfLinesFromEveryThread) {
  StoppableOutput output;
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 200;
  {
    QueuedLogOutput queue(output);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
      writers.emplace_back([&queue, t] {
        for (int i = 0; i < kLinesEach; ++i) {
          queue.writeLine(LogLevel::kInfo, LogStream::kStandardError,
                          std::to_string(t) + " " + std::to_string(i));
        }
      });
    }
    for (auto& writer : writers) writer.join();
  }
  const auto lines = output.waitFor(kThreads * kLinesEach);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLinesEach))
      << "the queue is written before it goes";
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : lines) {
    const int thread = std::stoi(line.substr(0, line.find(' ')));
    EXPECT_EQ(line, std::to_string(thread) + " " + std::to_string(next[thread]++));
  }
}

TEST(QueuedLogOutputTest, AReaderThatStopsNeverHoldsTheWriterAndDroppedLinesAreCounted) {
  StoppableOutput output;
  const std::string line(100, 'x');
  constexpr std::size_t kRoom = 10'000;
  constexpr int kLines = 1'000;  // far more than the room holds
  QueuedLogOutput queue(output, kRoom, kShortFlush);
  output.stop();
  const auto started = Clock::now();
  for (int i = 0; i < kLines; ++i)
    queue.writeLine(LogLevel::kInfo, LogStream::kStandardError, line);
  EXPECT_LT(Clock::now() - started, kWriteBound) << "a writer waited for the reader";

  output.resume();
  // Until the queue has room again, a new line is dropped too (and counted): try until one
  // is taken.
  int afters = 0;
  std::vector<std::string> lines;
  do {
    queue.writeLine(LogLevel::kInfo, LogStream::kStandardError, "after");
    ++afters;
    std::this_thread::sleep_for(kRetry);
    lines = output.waitFor(0);
  } while ((lines.empty() || lines.back() != "after") && Clock::now() - started < kWaitBound);
  // More than one "after" may have been taken, when the writer was slow to show the first.
  int taken = 0;
  while (!lines.empty() && lines.back() == "after") {
    lines.pop_back();
    ++taken;
  }
  ASSERT_GT(taken, 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back(), line) << "lines were dropped and nothing said so before the next one";
  // The writer may take its first line only after the flood began, which makes room for one
  // more: a notice can then stand among the kept lines too. Every dropped line is counted once.
  const std::string noticePrefix = "syslog: ";
  const std::string noticeSuffix = droppedLinesNotice(0).substr(1);
  std::size_t kept = 0;
  std::uint64_t counted = 0;
  for (const std::string& shown : lines) {
    if (shown == line) {
      ++kept;
      continue;
    }
    ASSERT_TRUE(shown.starts_with(noticePrefix) && shown.ends_with(noticeSuffix)) << shown;
    counted += std::stoull(shown.substr(noticePrefix.size()));
  }
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, static_cast<std::size_t>(kLines)) << "the queue was not bounded";
  EXPECT_EQ(counted, kLines - kept + afters - taken);
}

TEST(QueuedLogOutputTest, GoesWithinItsBoundWhileTheReaderStaysStopped) {
  StoppableOutput output;
  {
    auto queue =
        std::make_unique<QueuedLogOutput>(output, QueuedLogOutput::kMaxQueuedBytes, kShortFlush);
    output.stop();
    queue->writeLine(LogLevel::kInfo, LogStream::kStandardError, "held");
    const auto started = Clock::now();
    queue.reset();
    EXPECT_LT(Clock::now() - started, kShortFlush + kWriteBound);
  }
  // The writer left behind finishes once the reader reads again.
  output.resume();
  EXPECT_EQ(output.waitFor(1), std::vector<std::string>{"held"});
}

}  // namespace
}  // namespace lumiwand
