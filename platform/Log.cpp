#include "platform/Log.h"

#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/Text.h"

namespace lumiwand {
namespace {

constexpr const char* kSyslogIdent = "lumiwand";
constexpr std::string_view kSystemLogPrefix = "lumiwand: ";
constexpr std::string_view kRepeatedPrefix = " (repeated ";
constexpr std::string_view kRepeatedSuffix = " times)";
constexpr std::string_view kDesktopTopic = "desktop";
// The verbose lines that trace one tick each; a tool that follows the trace counts them.
constexpr std::string_view kTickTraceKinds[] = {"tick", "light", "light?"};

std::string withCount(std::string_view line, std::uint64_t occurrences) {
  return std::string(line) + std::string(kRepeatedPrefix) + std::to_string(occurrences) +
         std::string(kRepeatedSuffix);
}

int syslogPriority(LogLevel level) {
  switch (level) {
    case LogLevel::kDebug:
      return LOG_DEBUG;
    case LogLevel::kInfo:
      return LOG_INFO;
    case LogLevel::kWarning:
      return LOG_WARNING;
    case LogLevel::kError:
      return LOG_ERR;
  }
  return LOG_INFO;
}

void writeWhole(int fd, std::string_view prefix, std::string_view line) {
  std::string whole;
  whole.reserve(prefix.size() + line.size() + 1);
  whole.append(prefix).append(line).push_back('\n');
  // One write per line, so lines from two threads never interleave inside a line. Straight to
  // the descriptor, not through stdio: a write that waits for a slow reader must not hold the
  // stream's lock, which other libraries take to flush it (the bus library does).
  // A log that cannot be written has nowhere to say so; the rest of the line is dropped.
  std::string_view rest = whole;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

class StandardLogOutput : public LogOutput {
 public:
  void writeLine(LogLevel level, LogStream stream, std::string_view line) override {
    switch (stream) {
      case LogStream::kSystemLog: {
        std::call_once(opened_, [] { openlog(kSyslogIdent, LOG_PID, LOG_USER); });
        const std::string text(line);
        syslog(syslogPriority(level), "%s", text.c_str());
        writeWhole(STDERR_FILENO, kSystemLogPrefix, line);
        break;
      }
      case LogStream::kStandardError:
        writeWhole(STDERR_FILENO, {}, line);
        break;
      case LogStream::kStandardOutput:
        writeWhole(STDOUT_FILENO, {}, line);
        break;
    }
  }

 private:
  std::once_flag opened_;
};

// Forwards to the sink installed last; the lock keeps a sink from going away in mid-write.
// Sinks may be removed in any order (one desktop made before the last one is gone).
class ProcessLog : public LogSink {
 public:
  void write(const LogMessage& message) override {
    const std::lock_guard lock(mutex_);
    (installed_.empty() ? fallback_ : *installed_.back()).write(message);
  }

  void install(LogSink* sink) {
    const std::lock_guard lock(mutex_);
    installed_.push_back(sink);
  }

  void remove(LogSink* sink) {
    const std::lock_guard lock(mutex_);
    const auto found = std::find(installed_.rbegin(), installed_.rend(), sink);
    if (found != installed_.rend()) installed_.erase(std::next(found).base());
  }

 private:
  std::mutex mutex_;
  std::vector<LogSink*> installed_;
  Log fallback_{standardLogOutput(), Log::Options{.collapseRepeats = false}};
};

ProcessLog& theProcessLog() {
  static ProcessLog log;
  return log;
}

}  // namespace

LogOutput& standardLogOutput() {
  static StandardLogOutput output;
  return output;
}

Log::Log(LogOutput& output, Options options) : output_(output), options_(std::move(options)) {}

void Log::write(const LogMessage& message) {
  if (message.level == LogLevel::kDebug && !options_.verbose) return;
  const std::lock_guard lock(mutex_);
  std::string shown = escapeControlCharacters(message.text);
  if (!options_.collapseRepeats || message.repeats == Repeats::kWriteEach) {
    output_.writeLine(message.level, message.stream, shown);
    return;
  }
  const auto now = options_.clock();
  Run& run = runs_[std::string(message.topic)];
  const bool sameText =
      run.lastSeen.has_value() && run.stream == message.stream && run.text == message.text;
  const bool quick = sameText && now - *run.lastSeen < kRepeatGap;
  run.lastSeen = now;
  if (quick && run.repeating) {
    ++run.unwritten;
    if (now - run.lastWritten < kRepeatInterval) return;
    output_.writeLine(message.level, message.stream, withCount(shown, run.unwritten));
  } else if (sameText) {
    // The first quick repeat (a loop that was pacing slowly has begun to race: news), or the
    // message back after a pause; either also accounts for the repeats held back before it.
    output_.writeLine(message.level, message.stream,
                      run.unwritten > 0 ? withCount(shown, run.unwritten + 1) : shown);
  } else {
    // A new message: the repeats still held back of the one it replaces are told first.
    if (run.unwritten > 0) {
      output_.writeLine(run.level, run.stream,
                        withCount(escapeControlCharacters(run.text), run.unwritten));
    }
    run.text = message.text;
    run.level = message.level;
    run.stream = message.stream;
    output_.writeLine(message.level, message.stream, shown);
  }
  run.repeating = quick;
  run.unwritten = 0;
  run.lastWritten = now;
}

LogMessage systemLogMessage(std::string_view line) {
  return LogMessage{.level = LogLevel::kInfo,
                    .stream = LogStream::kSystemLog,
                    .topic = kDesktopTopic,
                    .text = line};
}

LogMessage eventMessage(std::string_view line) {
  const std::string_view kind = line.substr(0, line.find(' '));
  bool tickTrace = false;
  for (const std::string_view traced : kTickTraceKinds) tickTrace = tickTrace || kind == traced;
  return LogMessage{.level = LogLevel::kDebug,
                    .stream = LogStream::kStandardError,
                    .topic = kind,
                    .text = line,
                    .repeats = tickTrace ? Repeats::kWriteEach : Repeats::kCollapse};
}

LogSink& processLog() { return theProcessLog(); }

ScopedProcessLog::ScopedProcessLog(LogSink& sink) : sink_(sink) { theProcessLog().install(&sink_); }

ScopedProcessLog::~ScopedProcessLog() { theProcessLog().remove(&sink_); }

void logToStandardError(std::string_view topic, std::string_view text, LogLevel level) {
  processLog().write({level, LogStream::kStandardError, topic, text, Repeats::kCollapse});
}

void logToStandardOutput(std::string_view topic, std::string_view text, LogLevel level) {
  processLog().write({level, LogStream::kStandardOutput, topic, text, Repeats::kCollapse});
}

}  // namespace lumiwand
