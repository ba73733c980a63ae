#include "motion/ReplayFile.h"

#include <charconv>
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

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> found;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    if (i > start) found.push_back(line.substr(start, i - start));
  }
  return found;
}

bool parseInRange(std::string_view word, std::int32_t min, std::int32_t max, std::int32_t& out) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  if (word.empty() || word.front() == '+') return false;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc{} || end != word.data() + word.size() || value < min || value > max) {
    return false;
  }
  out = value;
  return true;
}

bool parseReading(const std::vector<std::string_view>& parts, ReplayReading& reading) {
  if (parts.size() == 2 && parts[0] == kErrorWord) {
    reading.sample = {};
    return parseInRange(parts[1], kMotionReadFailed, kMotionLookupFailed, reading.status);
  }
  if (parts.size() != reading.sample.size()) return false;
  reading.status = kMotionOk;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!parseInRange(parts[i], kSampleMin, kSampleMax, reading.sample[i])) return false;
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

bool ReplayParser::addLine(std::string_view line) {
  if (failed()) return false;
  ++lineNumber_;
  if (const auto comment = line.find(kCommentMark); comment != std::string_view::npos) {
    line = line.substr(0, comment);
  }
  const auto parts = words(line);
  if (parts.empty()) return true;

  ReplayReading reading{};
  if (!parseReading(parts, reading)) {
    result_.readings.clear();
    result_.error = fileName_ + ":" + std::to_string(lineNumber_) +
                    ": expected three integers from -128 to 127 or 'error N', got '" +
                    quoted(trimmed(line)) + "'";
    return false;
  }
  result_.readings.push_back(reading);
  return true;
}

void ReplayParser::failAtNextLine(std::string_view reason) {
  if (failed()) return;
  result_.readings.clear();
  result_.error = fileName_ + ":" + std::to_string(lineNumber_ + 1) + ": " + std::string(reason);
}

ReplayParse ReplayParser::finish() && {
  result_.readings.shrink_to_fit();
  return std::move(result_);
}

ReplayParse parseReplayText(std::string_view text, std::string_view fileName) {
  ReplayParser parser(fileName);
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
