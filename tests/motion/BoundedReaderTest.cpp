#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "motion/linux/BoundedReader.h"

namespace lumiwand::testing {
namespace {

using linux_sensors::BoundedReader;
using linux_sensors::ReadTiming;
using linux_sensors::UniqueFd;
using Outcome = BoundedReader::Outcome;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The real timing, stretched by the same factor throughout (ticks and sensors too), so that a
// loaded machine that delays a thread by a few hundred milliseconds keeps every outcome.
constexpr int kStretch = 4;
constexpr ReadTiming kRealTiming{};
constexpr milliseconds kRealTick{100};

constexpr milliseconds stretched(milliseconds real) { return real * kStretch; }

ReadTiming stretchedTiming() {
  return {stretched(kRealTiming.deadline), stretched(kRealTiming.firstDeadline),
          stretched(kRealTiming.freshFor)};
}

// Both ends of one reading's channel: the reader reads `sensorSide` to its end of file, the
// test answers on `testSide`. A socket pair rather than a pipe, so answering a reading that
// was dropped unread is an error to ignore rather than a SIGPIPE.
struct Channel {
  UniqueFd sensorSide;
  UniqueFd testSide;
};

Channel openChannel() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return {};
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

void answer(UniqueFd& testSide, const std::string& text) {
  (void)::send(testSide.get(), text.data(), text.size(), MSG_NOSIGNAL);
  testSide = UniqueFd();  // end of file for the reader
}

std::vector<UniqueFd> only(UniqueFd fd) {
  std::vector<UniqueFd> files;
  files.push_back(std::move(fd));
  return files;
}

// A sensor that answers every reading a fixed time after it was asked, on its own thread.
class SlowSensor {
 public:
  explicit SlowSensor(milliseconds delay) : delay_(delay), thread_([this] { run(); }) {}
  ~SlowSensor() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  SlowSensor(const SlowSensor&) = delete;
  SlowSensor& operator=(const SlowSensor&) = delete;

  // A reading whose text is `text`, due `delay` from now.
  UniqueFd ask(const std::string& text) {
    Channel channel = openChannel();
    {
      const std::lock_guard lock(mutex_);
      due_.push_back({steady_clock::now() + delay_, std::move(channel.testSide), text});
    }
    wake_.notify_all();
    return std::move(channel.sensorSide);
  }

 private:
  struct Due {
    steady_clock::time_point at;
    UniqueFd testSide;
    std::string text;
  };

  void run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (due_.empty()) {
        wake_.wait(lock);
      } else if (steady_clock::now() < due_.front().at) {
        wake_.wait_until(lock, due_.front().at);
      } else {
        answer(due_.front().testSide, due_.front().text);
        due_.pop_front();
      }
    }
  }

  milliseconds delay_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Due> due_;
  bool stopping_ = false;
  std::thread thread_;
};

struct Seen {
  Outcome outcome;
  int reading;  // which tick's reading came back; -1 for none
};

// Ticks at the (stretched) tick rate against the sensor, each asking for its own reading.
std::vector<Seen> tickAgainst(SlowSensor& sensor, BoundedReader& reader, int ticks) {
  std::vector<Seen> seen;
  for (int tick = 0; tick < ticks; ++tick) {
    const auto started = steady_clock::now();
    auto result = reader.readAll("sensor", only(sensor.ask(std::to_string(tick))));
    seen.push_back({result.outcome, result.texts.empty() ? -1 : std::stoi(result.texts[0])});
    std::this_thread::sleep_until(started + stretched(kRealTick));
  }
  return seen;
}

class SlowerThanTheDeadline : public ::testing::TestWithParam<milliseconds> {};

// The freshest reading stands in on every tick, always marked as not the tick's own and always
// one that an earlier tick asked for; only the first reading, with its longer wait, is its own.
TEST_P(SlowerThanTheDeadline, EveryTickGetsAFreshReading) {
  BoundedReader reader(stretchedTiming());
  SlowSensor sensor(stretched(GetParam()));
  const std::vector<Seen> seen = tickAgainst(sensor, reader, 8);
  ASSERT_EQ(seen[0].outcome, Outcome::kRead);
  EXPECT_EQ(seen[0].reading, 0);
  for (int tick = 1; tick < static_cast<int>(seen.size()); ++tick) {
    const Seen& s = seen[static_cast<std::size_t>(tick)];
    EXPECT_EQ(s.outcome, Outcome::kRecent) << "tick " << tick;
    EXPECT_GE(s.reading, 0) << "tick " << tick;
    EXPECT_LT(s.reading, tick) << "tick " << tick;
  }
}

INSTANTIATE_TEST_SUITE_P(SensorDelays, SlowerThanTheDeadline,
                         ::testing::Values(milliseconds{60}, milliseconds{150}));

TEST(BoundedReader, AFastSensorAnswersEachCallWithItsOwnReading) {
  BoundedReader reader(stretchedTiming());
  SlowSensor sensor(milliseconds{0});
  for (const Seen& s : tickAgainst(sensor, reader, 3)) {
    EXPECT_EQ(s.outcome, Outcome::kRead);
  }
}

// A read error is the answer, whether it is the call's own or the freshest that stands in.
TEST(BoundedReader, AReadErrorIsAFailureNotAReading) {
  ReadTiming timing = stretchedTiming();
  timing.firstDeadline = timing.deadline;
  BoundedReader reader(timing);
  // A folder opened for reading fails every read at once.
  UniqueFd folder(::open("/", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(reader.readAll("folder", only(std::move(folder))).outcome, Outcome::kFailed);

  // A late read that then fails: the test's side goes away with unread data, which resets the
  // connection under the reader.
  Channel reset = openChannel();
  ASSERT_EQ(::send(reset.sensorSide.get(), "x", 1, MSG_NOSIGNAL), 1);
  EXPECT_EQ(reader.readAll("sensor", only(std::move(reset.sensorSide))).outcome,
            Outcome::kTimedOut);
  reset.testSide = UniqueFd();
  Channel next = openChannel();
  EXPECT_EQ(reader.readAll("sensor", only(std::move(next.sensorSide))).outcome, Outcome::kFailed);
  answer(next.testSide, "");
}

// Readings of one sensor never stand in for another's: the texts would decode as the wrong
// device's.
TEST(BoundedReader, OnlyTheSameSensorsReadingStandsIn) {
  ReadTiming timing = stretchedTiming();
  timing.firstDeadline = timing.deadline;
  BoundedReader reader(timing);

  Channel first = openChannel();
  Channel other = openChannel();
  Channel again = openChannel();
  EXPECT_EQ(reader.readAll("a", only(std::move(first.sensorSide))).outcome, Outcome::kTimedOut);
  answer(first.testSide, "late a");
  // The late reading is in by the end of this wait; it is sensor a's, so it stays unused.
  EXPECT_EQ(reader.readAll("b", only(std::move(other.sensorSide))).outcome, Outcome::kTimedOut);
  const auto result = reader.readAll("a", only(std::move(again.sensorSide)));
  EXPECT_EQ(result.outcome, Outcome::kRecent);
  EXPECT_EQ(result.texts, std::vector<std::string>{"late a"});
  answer(other.testSide, "");
  answer(again.testSide, "");
}

}  // namespace
}  // namespace lumiwand::testing
