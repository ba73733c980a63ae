#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"

namespace lumiwand::testing {

// A log sink that keeps every message as it was handed over, before any escaping or quieting.
class RecordingLogSink : public LogSink {
 public:
  struct Entry {
    LogLevel level;
    LogStream stream;
    std::string topic;
    std::string text;
    Repeats repeats;
  };

  void write(const LogMessage& message) override {
    entries.push_back({message.level, message.stream, std::string(message.topic),
                       std::string(message.text), message.repeats});
  }

  // The texts as one stream would have taken them, each closed by a line break.
  std::string str() const {
    std::string all;
    for (const Entry& entry : entries) all += entry.text + '\n';
    return all;
  }

  std::vector<Entry> entries;
};

// A log output that keeps the finished lines, tagged with their stream.
class RecordingLogOutput : public LogOutput {
 public:
  void writeLine(LogLevel, LogStream stream, std::string_view line) override {
    lines.push_back(std::string(tag(stream)) + std::string(line));
  }

  static std::string_view tag(LogStream stream) {
    switch (stream) {
      case LogStream::kSystemLog:
        return "syslog: ";
      case LogStream::kStandardError:
        return "stderr: ";
      case LogStream::kStandardOutput:
        return "stdout: ";
    }
    return "";
  }

  std::vector<std::string> lines;
};

}  // namespace lumiwand::testing
