#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumiwand {

// One reading of a motion file: a status as getMotion answers it, and the sample on status 1.
struct ReplayReading {
  std::int32_t status;
  std::array<std::int32_t, 3> sample;
};

struct ReplayParse {
  std::vector<ReplayReading> readings;
  std::string error;  // empty when the whole text was read
};

// Reads motion text line by line, so a file can be parsed as it streams in: one reading per
// line, "v1 v2 v3" (integers from -128 to 127) or "error N" (N from -1 to -4). '#' starts a
// comment; blank lines are skipped. The first bad line stops the parse with an error naming
// the file and the line number; later lines are ignored.
class ReplayParser {
 public:
  explicit ReplayParser(std::string_view fileName) : fileName_(fileName) {}

  // One line without its line break. False once the parse has failed.
  bool addLine(std::string_view line);
  // Fails the parse at the line after the last one added, e.g. for a limit the reader enforces.
  void failAtNextLine(std::string_view reason);
  bool failed() const { return !result_.error.empty(); }
  // The readings, or no readings and the error.
  ReplayParse finish() &&;

 private:
  std::string fileName_;
  std::size_t lineNumber_ = 0;
  ReplayParse result_;
};

// The whole text at once; see ReplayParser.
ReplayParse parseReplayText(std::string_view text, std::string_view fileName);

// The line that parseReplayText reads back as this sample, without the line break.
std::string formatReplayLine(const std::int32_t* sample);

}  // namespace lumiwand
