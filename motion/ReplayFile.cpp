#include "motion/ReplayFile.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "motion/ReadingStatus.h"

namespace lumiwand {
namespace {

constexpr char kCommentMark = '#';
constexpr std::string_view kErrorWord = "error";
// A sample is a small signed number, not a character: widening its limits is plain arithmetic.
// NOLINTBEGIN(bugprone-signed-char-misuse)
constexpr std::int32_t kSampleMin = std::numeric_limits<std::int8_t>::min();
constexpr std::int32_t kSampleMax = std::numeric_limits<std::int8_t>::max();
// NOLINTEND(bugprone-signed-char-misuse)
// A bad line is quoted in the error; a longer one is cut so the message stays one short line.
constexpr std::size_t kMaxQuotedChars = 60;
constexpr std::string_view kEllipsis = "...";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words of a line before its comment, up to one more than a reading has: enough to tell a
// bad line. One pass and no allocation, for each of a recording's millions of lines.
struct Words {
  static constexpr std::size_t kMost = 4;
  std::array<std::string_view, kMost> word;
  std::size_t count = 0;
};

Words words(std::string_view line) {
  Words found;
  std::size_t i = 0;
  const std::size_t end = line.size();
  while (i < end && found.count < Words::kMost) {
    while (i < end && isBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < end && !isBlank(line[i]) && line[i] != kCommentMark) ++i;
    if (i > start) found.word[found.count++] = line.substr(start, i - start);
    if (i < end && line[i] == kCommentMark) break;
  }
  return found;
}

// Far beyond any limit a caller gives; the value stops growing here, so no digit run overflows.
constexpr std::int64_t kOutOfAnyRange = std::int64_t{1} << 40;
constexpr std::int64_t kDecimalBase = 10;

// A decimal integer: at most one leading '+', then an optional '-', then digits only, as
// std::from_chars reads them after the '+'. Written out, since this runs three times for each
// of millions of lines.
bool parseInRange(std::string_view word, std::int32_t min, std::int32_t max, std::int32_t& out) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  const bool negative = !word.empty() && word.front() == '-';
  if (negative) word.remove_prefix(1);
  if (word.empty()) return false;
  std::int64_t magnitude = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return false;
    magnitude = std::min(magnitude * kDecimalBase + (c - '0'), kOutOfAnyRange);
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < min || value > max) return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

bool parseReading(const Words& parts, ReplayReading& reading) {
  if (parts.count == 2 && parts.word[0] == kErrorWord) {
    reading.sample = {};
    return parseInRange(parts.word[1], kMotionReadFailed, kMotionLookupFailed, reading.status);
  }
  if (parts.count != reading.sample.size()) return false;
  reading.status = kMotionOk;
  for (std::size_t i = 0; i < parts.count; ++i) {
    if (!parseInRange(parts.word[i], kSampleMin, kSampleMax, reading.sample[i])) return false;
  }
  return true;
}

// Shows the line as it stands, with control bytes escaped so the message cannot move the cursor.
std::string quoted(std::string_view line) {
  std::string shown;
  for (const char c : line.substr(0, kMaxQuotedChars)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      constexpr std::string_view kHex = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  if (line.size() > kMaxQuotedChars) shown += kEllipsis;
  return shown;
}

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  return line;
}

}  // namespace

ReplayParser::ReplayParser(std::string_view fileName, std::size_t textBytes) : fileName_(fileName) {
  result_.readings.reserve(mostReadingsIn(textBytes));
}

bool ReplayParser::addLine(std::string_view line) {
  if (failed()) return false;
  ++lineNumber_;
  const Words parts = words(line);
  if (parts.count == 0) return true;

  ReplayReading reading{};
  if (!parseReading(parts, reading)) {
    line = line.substr(0, line.find(kCommentMark));
    result_.readings.clear();
    result_.error = fileName_ + ":" + std::to_string(lineNumber_) +
                    ": expected three integers from -128 to 127 or 'error N', got '" +
                    quoted(trimmed(line)) + "'";
    return false;
  }
  if (!result_.readings.add(reading)) {
    failAt(lineNumber_, "more readings than a replay holds");
    return false;
  }
  return true;
}

void ReplayParser::failAtNextLine(std::string_view reason) { failAt(lineNumber_ + 1, reason); }

void ReplayParser::failAt(std::size_t line, std::string_view reason) {
  if (failed()) return;
  result_.readings.clear();
  result_.error = fileName_ + ":" + std::to_string(line) + ": " + std::string(reason);
}

ReplayParse ReplayParser::finish() && {
  result_.readings.shrinkToFit();
  return std::move(result_);
}

ReplayParse parseReplayText(std::string_view text, std::string_view fileName) {
  ReplayParser parser(fileName, text.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (!parser.addLine(text.substr(0, end))) break;
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return std::move(parser).finish();
}

std::string formatReplayLine(const std::int32_t* sample) {
  return std::to_string(sample[0]) + " " + std::to_string(sample[1]) + " " +
         std::to_string(sample[2]);
}

}  // namespace lumiwand
