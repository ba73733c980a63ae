/*
 * Turns attribute text into numbers by cutting it into trimmed views and passing each to a
 * single-number parser. The list and tuple parsers share parseEach, which checks the count and
 * parses integers; the matrix parser splits twice, into rows and then cells, and parses decimals.
 * One bad piece rejects the whole text, so a caller never gets a partial result.
 */
#include "platform/SysfsParsers.h"

#include <charconv>
#include <cmath>

namespace lumiwand::sysfs {
namespace {

constexpr std::size_t kMatrixSize = 3;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Splits on sep; every piece is trimmed. An empty text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char sep) {
  // The pieces are views into text, so its characters must outlive them.
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(sep, start);
    // Empty pieces are kept: "1,,2" gives three, and the blank one then fails to parse instead of
    // shifting its neighbours.
    pieces.push_back(trim(text.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

// from_chars takes a leading '-' but not '+'; drivers may print either. False when nothing is
// left to parse or a second sign follows.
bool stripPlusSign(std::string_view& text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // Without this, "+-5" would lose its plus and pass as -5.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return false;
  }
  return !text.empty();
}

std::optional<std::vector<std::int64_t>> parseEach(const std::vector<std::string_view>& pieces,
                                                   std::size_t count) {
  if (pieces.size() != count) return std::nullopt;
  std::vector<std::int64_t> values;
  values.reserve(count);
  for (const auto piece : pieces) {
    const auto value = parseInteger(piece);
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

}  // namespace

std::optional<std::int64_t> parseInteger(std::string_view text) {
  text = trim(text);
  if (!stripPlusSign(text)) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "12ab" parses as 12 with end at 'a';
  // only a full match counts. Overflow arrives through error.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parseDecimal(std::string_view text) {
  text = trim(text);
  if (!stripPlusSign(text)) return std::nullopt;
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // The fixed format leaves "e3" of "1e3" unread, which the end check catches. It still accepts
  // "inf" and "nan", hence isfinite.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::vector<std::int64_t>> parseSpacedIntegers(std::string_view text,
                                                             std::size_t count) {
  std::vector<std::string_view> pieces;
  text = trim(text);
  // Trimming after each piece swallows runs of blanks: "1  -2\n" gives "1" and "-2", with no empty
  // piece between.
  while (!text.empty()) {
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end])) ++end;
    pieces.push_back(text.substr(0, end));
    text = trim(text.substr(end));
  }
  return parseEach(pieces, count);
}

std::optional<std::vector<std::int64_t>> parseParenthesisedIntegers(std::string_view text,
                                                                    std::size_t count) {
  text = trim(text);
  // The size check keeps a lone "(" or an empty text from reaching the substr below, where size -
  // 2 would wrap around.
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return std::nullopt;
  return parseEach(split(text.substr(1, text.size() - 2), ','), count);
}

std::optional<Matrix3> parseMountMatrix(std::string_view text) {
  // A trailing ';' makes a fourth, empty row, so such a matrix is refused.
  const auto rows = split(trim(text), ';');
  if (rows.size() != kMatrixSize) return std::nullopt;
  Matrix3 matrix{};
  for (std::size_t r = 0; r < kMatrixSize; ++r) {
    const auto cells = split(rows[r], ',');
    if (cells.size() != kMatrixSize) return std::nullopt;
    for (std::size_t c = 0; c < kMatrixSize; ++c) {
      const auto value = parseDecimal(cells[c]);
      if (!value) return std::nullopt;
      matrix[r][c] = *value;
    }
  }
  return matrix;
}

}  // namespace lumiwand::sysfs
