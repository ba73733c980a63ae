// The one logging path: every line escaped on every path, repeats quieted on a clock the test
// moves by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/Log.h"
#include "tests/fakes/FakeDesktop.h"
#include "tests/fakes/RecordingLog.h"

namespace lumiwand {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::RecordingLogOutput;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// A model name as a hostile machine could report it: it retitles the terminal, clears the
// screen and forges a line of its own.
constexpr const char* kHostile = "MacBook\x1b]0;OWNED\x07\x1b[2J\nlumiwand: Debug on";
// Each control byte turns into a backslash, an x and two lower-case hex digits: ESC shows as \x1b,
// BEL as \x07, the newline as \x0a. With the newline spelled out, the forged second line stays
// inside the first.
constexpr const char* kHostileShown = "MacBook\\x1b]0;OWNED\\x07\\x1b[2J\\x0alumiwand: Debug on";

// One way a line leaves the process, and what reaches the real stream for a text.
struct LogPath {
  const char* label;
  std::function<void(const std::string& text)> write;
  const char* stream;  // "stderr" or "stdout"
  const char* prefix;  // what the path puts before the text
};

// GoogleTest finds this overload through the parameter's namespace and prints the label for a
// failing case; a std::function has no readable form of its own.
void PrintTo(const LogPath& path, std::ostream* os) { *os << path.label; }

class LogPathTest : public ::testing::TestWithParam<LogPath> {
 protected:
  // Runs one text through the path under test with both streams captured. What landed on the other
  // stream is put in front, so a line that strays there breaks the comparison instead of passing
  // unseen. Both captures end before returning, because GoogleTest allows one capture per stream
  // at a time and a test calls this repeatedly.
  std::string writtenThrough(const std::string& text) {
    CaptureStdout();
    CaptureStderr();
    GetParam().write(text);
    const std::string err = GetCapturedStderr();
    const std::string out = GetCapturedStdout();
    return std::string(GetParam().stream) == "stdout" ? err + out : out + err;
  }
};

TEST_P(LogPathTest, EscapesControlCharactersAndKeepsPlainTextIdentical) {
  EXPECT_EQ(writtenThrough(kHostile), std::string(GetParam().prefix) + kHostileShown + "\n");
  EXPECT_EQ(writtenThrough("No motion sensor available"),
            std::string(GetParam().prefix) + "No motion sensor available\n");
  // Not every byte outside printable ASCII is escaped: the tab and the two UTF-8 bytes C3 A9 pass
  // as they are. The space after \xA9 also ends the hex escape in the literal.
  EXPECT_EQ(writtenThrough("tab\tstays, caf\xC3\xA9 too"),
            std::string(GetParam().prefix) + "tab\tstays, caf\xC3\xA9 too\n");
}

TEST_P(LogPathTest, GoesToItsOwnStreamOnly) {
  CaptureStdout();
  CaptureStderr();
  GetParam().write("one line");
  const std::string err = GetCapturedStderr();
  const std::string out = GetCapturedStdout();
  const bool onStdout = std::string(GetParam().stream) == "stdout";
  EXPECT_EQ(onStdout ? out : err, std::string(GetParam().prefix) + "one line\n");
  EXPECT_THAT(onStdout ? err : out, IsEmpty());
}

// A log like the desktop's, on the real streams, for the paths a desktop serves.
Log& verboseStandardLog() {
  // A function-local static, so the SystemLog and VerboseEvent cases share one log across their
  // tests. Quieting is off so that no earlier write can hold back a later one, and verbose is on
  // because events are dropped without it.
  static Log log(standardLogOutput(), Log::Options{.verbose = true, .collapseRepeats = false});
  return log;
}

// The label also becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores. Only the system log path puts a prefix before the text.
INSTANTIATE_TEST_SUITE_P(
    Table, LogPathTest,
    ::testing::Values(
        LogPath{"SystemLog",
                [](const std::string& text) { verboseStandardLog().write(systemLogMessage(text)); },
                "stderr", "lumiwand: "},
        LogPath{"VerboseEvent",
                [](const std::string& text) { verboseStandardLog().write(eventMessage(text)); },
                "stderr", ""},
        LogPath{"ProcessStandardError",
                [](const std::string& text) { logToStandardError("sensor", text); }, "stderr", ""},
        LogPath{"ProcessStandardOutput",
                [](const std::string& text) { logToStandardOutput("sensor", text); }, "stdout",
                ""}),
    [](const auto& tested) { return std::string(tested.param.label); });

// --- quieting repeats ---

class RepeatTest : public ::testing::Test {
 protected:
  void say(const std::string& text, std::string_view topic = "sensor",
           LogStream stream = LogStream::kStandardError) {
    log.write({LogLevel::kWarning, stream, topic, text});
  }
  // The same text at the tick's pace for a while.
  void sayEveryTick(const std::string& text, int times, std::string_view topic = "sensor") {
    // The clock moves after each write: n calls land at 0, 100, ... (n - 1) * 100 ms from the
    // start, and the clock ends one tick past the last.
    for (int i = 0; i < times; ++i) {
      say(text, topic);
      now += milliseconds(100);
    }
  }

  RecordingLogOutput output;
  std::chrono::steady_clock::time_point now{};
  // Declared last because it refers to output and its clock reads now: members are built in order
  // of declaration and destroyed in reverse.
  Log log{output, Log::Options{.clock = [this] { return now; }}};
};

TEST_F(RepeatTest, FirstOccurrenceIsWrittenAsGivenAndRepeatsWaitAMinute) {
  // The first failure and its first quick repeat, then a minute after that one, less a tick.
  sayEveryTick("no coords", 601);
  // The calls fall at 0.0 to 60.0 s. Those at 0.0 and 0.1 s are written, and the minute counts
  // from the second, so it is full at 60.1 s.
  EXPECT_THAT(output.lines, ElementsAre("stderr: no coords", "stderr: no coords"));
  sayEveryTick("no coords", 1);  // the minute is full
  // Call 602 lands at 60.1 s and carries the count: calls 3 to 602 make 600, the written one
  // included.
  EXPECT_THAT(output.lines, ElementsAre("stderr: no coords", "stderr: no coords",
                                        "stderr: no coords (repeated 600 times)"));
  sayEveryTick("no coords", 600);
  EXPECT_THAT(output.lines.back(), "stderr: no coords (repeated 600 times)");
  EXPECT_EQ(output.lines.size(), 4u);
}

// A change brings out the count first, then its own line. Six calls less two written leave 4, and
// four less two leave 2. The count covers held-back lines only, as the line that ends the run has
// another text.
TEST_F(RepeatTest, AChangeIsWrittenAtOnceAfterTheRepeatsHeldBack) {
  sayEveryTick("no coords", 6);
  sayEveryTick("No motion sensor available", 4);
  sayEveryTick("no coords", 1);
  EXPECT_THAT(
      output.lines,
      ElementsAre("stderr: no coords", "stderr: no coords", "stderr: no coords (repeated 4 times)",
                  "stderr: No motion sensor available", "stderr: No motion sensor available",
                  "stderr: No motion sensor available (repeated 2 times)", "stderr: no coords"));
}

TEST_F(RepeatTest, AMessageBackAfterAQuietGapIsNewsAgain) {
  sayEveryTick("no coords", 4);  // written twice, two held back
  now += Log::kRepeatGap;
  // Carries the two held back and counts itself, hence 3.
  say("no coords");
  now += Log::kRepeatGap;
  // Nothing was held back since the last line, so after another gap the text is written plain,
  // like a first occurrence.
  say("no coords");
  EXPECT_THAT(output.lines,
              ElementsAre("stderr: no coords", "stderr: no coords",
                          "stderr: no coords (repeated 3 times)", "stderr: no coords"));
}

// Fifty rounds take 5 s, well short of the minute, so each topic shows its first line and first
// quick repeat and holds back 48. If the topics shared one state, each line would be a change from
// the one before and all 100 would be written.
TEST_F(RepeatTest, TopicsAreQuietedApartSoInterleavedFloodsStillCollapse) {
  for (int i = 0; i < 50; ++i) {
    say("no coords", "sensor", LogStream::kStandardOutput);
    say("I/O Kit error: Input/output error (5)", "light");
    now += milliseconds(100);
  }
  EXPECT_THAT(output.lines,
              ElementsAre("stdout: no coords", "stderr: I/O Kit error: Input/output error (5)",
                          "stdout: no coords", "stderr: I/O Kit error: Input/output error (5)"));
}

TEST_F(RepeatTest, TheSameTextOnAnotherStreamIsAChange) {
  say("no coords", "sensor", LogStream::kStandardOutput);
  say("no coords", "sensor", LogStream::kStandardError);
  EXPECT_THAT(output.lines, ElementsAre("stdout: no coords", "stderr: no coords"));
}

TEST_F(RepeatTest, CountsAreOfTheRawTextButTheLineIsEscaped) {
  sayEveryTick(kHostile, 602);
  EXPECT_THAT(
      output.lines,
      ElementsAre(std::string("stderr: ") + kHostileShown, std::string("stderr: ") + kHostileShown,
                  std::string("stderr: ") + kHostileShown + " (repeated 600 times)"));
}

TEST_F(RepeatTest, VerboseEventsCollapseExceptTheTickTrace) {
  Log quiet(output, Log::Options{.clock = [this] { return now; }});
  quiet.write(eventMessage("play idle0"));
  EXPECT_THAT(output.lines, IsEmpty()) << "events are dropped unless verbose";

  Log verbose(output, Log::Options{.verbose = true, .clock = [this] { return now; }});
  for (int i = 0; i < 3; ++i) {
    for (const char* line : {"tick 0 0 0 0", "light 0 500 -> 1", "light? -> 0", "play idle0"}) {
      verbose.write(eventMessage(line));
    }
    now += milliseconds(10);
  }
  // Three rounds of four lines make 12, but 11 are expected: only the third "play idle0" is held
  // back. The trace lines written in between do not count as a change that would make it news
  // again.
  EXPECT_THAT(output.lines,
              ElementsAre("stderr: tick 0 0 0 0", "stderr: light 0 500 -> 1", "stderr: light? -> 0",
                          "stderr: play idle0", "stderr: tick 0 0 0 0", "stderr: light 0 500 -> 1",
                          "stderr: light? -> 0", "stderr: play idle0", "stderr: tick 0 0 0 0",
                          "stderr: light 0 500 -> 1", "stderr: light? -> 0"));
}

TEST_F(RepeatTest, WithoutQuietingEveryLineIsWritten) {
  Log every(output, Log::Options{.collapseRepeats = false, .clock = [this] { return now; }});
  every.write({LogLevel::kWarning, LogStream::kStandardError, "sensor", "no coords"});
  every.write({LogLevel::kWarning, LogStream::kStandardError, "sensor", "no coords"});
  EXPECT_THAT(output.lines, ElementsAre("stderr: no coords", "stderr: no coords"));
}

// --- the process's log ---

TEST(ProcessLogTest, AnInstalledSinkTakesThePlainFunctionsLinesWhileItLives) {
  testing::RecordingLogSink outer;
  testing::RecordingLogSink inner;
  {
    const ScopedProcessLog installOuter(outer);
    {
      const ScopedProcessLog installInner(inner);
      logToStandardOutput("sensor", "no coords");
    }
    logToStandardError("light", "failed to find ambient light sensor (0)", LogLevel::kWarning);
  }
  ASSERT_EQ(inner.entries.size(), 1u);
  EXPECT_EQ(inner.entries[0].stream, LogStream::kStandardOutput);
  EXPECT_EQ(inner.entries[0].topic, "sensor");
  ASSERT_EQ(outer.entries.size(), 1u);
  EXPECT_EQ(outer.entries[0].stream, LogStream::kStandardError);

  CaptureStderr();
  logToStandardError("sensor", "No motion sensor available");
  EXPECT_EQ(GetCapturedStderr(), "No motion sensor available\n") << "back on the real stream";
}

TEST(ProcessLogTest, SinksMayLeaveInAnyOrder) {
  testing::RecordingLogSink first;
  testing::RecordingLogSink second;
  auto installFirst = std::make_unique<ScopedProcessLog>(first);
  // Held by pointers because plain locals would always be destroyed in reverse order of creation.
  auto installSecond = std::make_unique<ScopedProcessLog>(second);
  installFirst.reset();  // the older one goes first
  logToStandardError("sensor", "to the second");
  installSecond.reset();
  // With both gone the line must reach the real stream, not fall back to the first sink, whose
  // installation ended earlier.
  CaptureStderr();
  logToStandardError("sensor", "to the stream");
  EXPECT_EQ(GetCapturedStderr(), "to the stream\n");
  EXPECT_THAT(first.entries, IsEmpty());
  ASSERT_EQ(second.entries.size(), 1u);
  EXPECT_EQ(second.entries[0].text, "to the second");
}

TEST(ProcessLogTest, WithoutADesktopEveryLineIsWritten) {
  CaptureStdout();
  logToStandardOutput("sensor", "no coords");
  logToStandardOutput("sensor", "no coords");
  EXPECT_EQ(GetCapturedStdout(), "no coords\nno coords\n");
}

// --- on the fake desktop ---

TEST(FakeDesktopLogTest, WritesTheDesktopsLinesThroughTheOneLoggingPath) {
  testing::FakeDesktop desktop;
  desktop.log(std::string("Specs: 4, ") + kHostile);
  // A hum that will not load, asked for again a hundred times a second for 61 s.
  constexpr int kHumCalls = 6100;
  // Calls come at 0, 10, 20 ms and so on. Those at 0 and 10 ms are written, and the minute after
  // the second is full at 60.01 s, with call 6002: calls 3 to 6002 make 6000. The 98 calls after
  // it are still held back when the lines are checked.
  for (int i = 0; i < kHumCalls; ++i) {
    desktop.logEvent("play idle0");
    desktop.advanceClock(milliseconds(10));
  }
  EXPECT_THAT(desktop.written(),
              ElementsAre(std::string("syslog: Specs: 4, ") + kHostileShown, "stderr: play idle0",
                          "stderr: play idle0", "stderr: play idle0 (repeated 6000 times)"));
  // The journal keeps every request the logic made.
  EXPECT_EQ(desktop.journalMatching("event play idle0").size(), std::size_t{kHumCalls});
}

}  // namespace
}  // namespace lumiwand
