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

// Reads motion text, one reading per line: "v1 v2 v3" (integers from -128 to 127) or
// "error N" (N from -1 to -4). '#' starts a comment; blank lines are skipped. The first bad
// line stops the parse with an error naming fileName and the line number.
ReplayParse parseReplayText(std::string_view text, std::string_view fileName);

// The line that parseReplayText reads back as this sample, without the line break.
std::string formatReplayLine(const std::int32_t* sample);

}  // namespace lumiwand
