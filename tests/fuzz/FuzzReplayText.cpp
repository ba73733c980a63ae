// Motion files come from users. A parse either hands back only readings getMotion could have
// answered, or no readings and one printable error line naming the file; and what it read,
// written back line by line, reads the same.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "motion/ReplayFile.h"
#include "motion/SensorReader.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using lumiwand::ReplayReading;
using lumiwand::testing::require;

constexpr std::string_view kFileName = "fuzz.motion";
// Samples must fit a signed byte, both ends included.
constexpr std::int32_t kSampleMin = -128;
constexpr std::int32_t kSampleMax = 127;

bool isPrintableLine(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the test below 0x20. The
    // cast lets them pass, so non-ASCII text in an error is accepted while a line feed is not.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

bool isPossibleReading(const ReplayReading& reading) {
  if (reading.status == lumiwand::kMotionOk) {
    return std::all_of(reading.sample.begin(), reading.sample.end(),
                       [](std::int32_t v) { return v >= kSampleMin && v <= kSampleMax; });
  }
  // Failure statuses form one closed range from kMotionReadFailed up to kMotionLookupFailed. The
  // sample of a failed reading is not looked at.
  return reading.status >= lumiwand::kMotionReadFailed &&
         reading.status <= lumiwand::kMotionLookupFailed;
}

std::string lineFor(const ReplayReading& reading) {
  if (reading.status == lumiwand::kMotionOk)
    return lumiwand::formatReplayLine(reading.sample.data());
  // Only the status is written for a failure, so its sample is lost in the round trip;
  // sameReadings therefore compares samples just for good readings.
  return "error " + std::to_string(reading.status);
}

bool sameReadings(const lumiwand::ReplayReadings& a, const lumiwand::ReplayReadings& b) {
  // Given both end iterators, std::equal also answers false when the lengths differ, so a dropped
  // or added reading is caught.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.status == y.status && (x.status != lumiwand::kMotionOk || x.sample == y.sample);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parse = lumiwand::parseReplayText(lumiwand::testing::asText(data, size), kFileName);
  // A parse that reports an error is checked for its message and ends here; only error-free parses
  // are written back.
  if (!parse.error.empty()) {
    require(parse.readings.empty(), "a file with a bad line hands back no readings");
    require(parse.error.starts_with(std::string(kFileName) + ":"), "the error names the file");
    require(isPrintableLine(parse.error), "the error is one line without control characters");
    return 0;
  }
  std::string rewritten;
  for (const auto& reading : parse.readings) {
    require(isPossibleReading(reading), "every reading is one getMotion could answer");
    rewritten += lineFor(reading) + "\n";
  }
  // With no readings the rewritten text is empty, and that too must parse without error and give
  // no readings.
  const auto again = lumiwand::parseReplayText(rewritten, kFileName);
  require(again.error.empty(), "written-back readings read without error");
  require(sameReadings(again.readings, parse.readings), "written-back readings read the same");
  return 0;
}
