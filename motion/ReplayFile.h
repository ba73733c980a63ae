#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "motion/ReplayReadings.h"

namespace lumiwand {

struct ReplayParse {
  ReplayReadings readings;
  std::string error;  // empty when the whole text was read
};

// Reads motion text line by line, so a file can be parsed as it streams in: one reading per
// line, "v1 v2 v3" (integers from -128 to 127) or "error N" (N from -1 to -4). '#' starts a
// comment; blank lines are skipped. The first bad line stops the parse with an error naming
// the file and the line number; later lines are ignored.
class ReplayParser {
 public:
  // textBytes: how long the text is, when known, so that the readings' room is taken once.
  explicit ReplayParser(std::string_view fileName, std::size_t textBytes = 0);

  // One line without its line break. False once the parse has failed.
  bool addLine(std::string_view line);
  // Fails the parse at the line after the last one added, e.g. for a limit the reader enforces.
  void failAtNextLine(std::string_view reason);
  bool failed() const { return !result_.error.empty(); }
  // The readings, or no readings and the error.
  ReplayParse finish() &&;

 private:
  void failAt(std::size_t line, std::string_view reason);

  std::string fileName_;
  std::size_t lineNumber_ = 0;
  ReplayParse result_;
};

// The whole text at once; see ReplayParser.
ReplayParse parseReplayText(std::string_view text, std::string_view fileName);

// The line that parseReplayText reads back as this sample, without the line break.
std::string formatReplayLine(const std::int32_t* sample);

}  // namespace lumiwand
