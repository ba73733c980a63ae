#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace lumiwand {

// How much a line matters.
enum class LogLevel {
  kDebug,    // a --verbose event: dropped unless verbose
  kInfo,     // an application event
  kWarning,  // a device or service failed; the app runs on
  kError,    // something the user asked for cannot be done
};

// Where a line goes. The system log is syslog plus a copy on standard error after "lumiwand: ";
// the two streams take the line exactly as given, for the messages whose stream is prescribed.
enum class LogStream { kSystemLog, kStandardError, kStandardOutput };

// Whether a line that comes again and again is collapsed (see Log) or written every time, for
// trace lines whose count is their meaning (one per tick).
enum class Repeats { kCollapse, kWriteEach };

struct LogMessage {
  LogLevel level = LogLevel::kInfo;
  LogStream stream = LogStream::kSystemLog;
  // Who speaks (the sensor, the light, ...): repeats are told apart per topic, so a change of
  // one source's message shows at once even while another source floods.
  std::string_view topic;
  std::string_view text;  // outside data allowed: it is escaped before it is written
  Repeats repeats = Repeats::kCollapse;
};

// Takes log lines. Any thread may write.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(const LogMessage& message) = 0;
};

// Puts finished lines where they belong: the system log, the standard streams. The line is
// escaped already and has no line break; the output adds one.
class LogOutput {
 public:
  virtual ~LogOutput() = default;
  virtual void writeLine(LogLevel level, LogStream stream, std::string_view line) = 0;
};

// syslog (ident "lumiwand") and the process's standard streams.
LogOutput& standardLogOutput();

// The one logging path: escapes every line and quiets repeats, the way system loggers do. A
// message is written when it first occurs and when it changes. While it repeats (the same text
// on the same stream and topic again within kRepeatGap, a second time in a row), it is written
// again at most once per kRepeatInterval, as "TEXT (repeated N times)" with N the occurrences
// since it was last written, this one included. Its first quick repeat is still written: a
// message that came now and then (the hum's keep-alive) and suddenly races is news. Repeats
// held back are never lost: the next message of the topic tells them ("TEXT (repeated N
// times)" before a new text, or in the count of the same text when it returns after a quiet
// gap, which is news again and written at once).
class Log : public LogSink {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::seconds kRepeatInterval{60};
  // The tick comes ten times a second and the hum's keep-alive a hundred; a message that comes
  // back sooner than this is one of those loops failing again, not news.
  static constexpr std::chrono::seconds kRepeatGap{1};

  struct Options {
    bool verbose = false;         // write kDebug lines
    bool collapseRepeats = true;  // off: every line is written
    Clock clock = [] { return std::chrono::steady_clock::now(); };
  };

  Log(LogOutput& output, Options options);

  void write(const LogMessage& message) override;

 private:
  // The latest message of one stream and topic, and the repeats of it not yet written.
  struct Run {
    std::string text;
    LogLevel level = LogLevel::kInfo;
    LogStream stream = LogStream::kSystemLog;
    std::optional<std::chrono::steady_clock::time_point> lastSeen;
    std::chrono::steady_clock::time_point lastWritten;
    std::uint64_t unwritten = 0;
    bool repeating = false;  // the last occurrence came quickly after the one before
  };

  LogOutput& output_;
  Options options_;
  std::mutex mutex_;
  std::map<std::string, Run, std::less<>> runs_;  // by topic
};

// A system-log line of the desktop's (the controller, the update check, the sound player): one
// topic, so that one of them repeating is quieted and any other line is news.
LogMessage systemLogMessage(std::string_view line);

// The --verbose event line "KIND ARGS..." as a message: its topic is its kind, and the lines
// that trace a tick (tick, light, light?) are written every time, one per tick.
LogMessage eventMessage(std::string_view line);

// The process's log, for the parts that are plain functions (the sensor reader, the keyboard
// light, the recorder). Always valid: it forwards to the sink a desktop installed, else to a
// log on standardLogOutput() that writes every line.
LogSink& processLog();

// Makes `sink` the process's log while it lives; the one installed before it is back
// afterwards, whichever of them goes first.
class ScopedProcessLog {
 public:
  explicit ScopedProcessLog(LogSink& sink);
  ~ScopedProcessLog();
  ScopedProcessLog(const ScopedProcessLog&) = delete;
  ScopedProcessLog& operator=(const ScopedProcessLog&) = delete;

 private:
  LogSink& sink_;
};

// One line from a plain function, on the stream its message is prescribed for.
void logToStandardError(std::string_view topic, std::string_view text,
                        LogLevel level = LogLevel::kWarning);
void logToStandardOutput(std::string_view topic, std::string_view text,
                         LogLevel level = LogLevel::kWarning);

}  // namespace lumiwand
