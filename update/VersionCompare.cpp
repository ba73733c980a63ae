#include "update/VersionCompare.h"

#include <algorithm>
#include <cstddef>

namespace lumiwand {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

unsigned char foldCase(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

int sign(int value) { return (value > 0) - (value < 0); }

// The run of digits that starts at pos, and where the text goes on after it.
std::string_view digitRun(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < text.size() && isDigit(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

// Compares two digit runs by value without converting them, so no run is too long to order.
int compareNumbers(std::string_view a, std::string_view b) {
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return sign(a.compare(b));
}

}  // namespace

int compareVersions(std::string_view own, std::string_view latest) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < own.size() && j < latest.size()) {
    if (isDigit(own[i]) && isDigit(latest[j])) {
      const int order = compareNumbers(digitRun(own, i), digitRun(latest, j));
      if (order != 0) return order;
      continue;
    }
    const unsigned char a = foldCase(own[i]);
    const unsigned char b = foldCase(latest[j]);
    if (a != b) return a < b ? -1 : 1;
    ++i;
    ++j;
  }
  const bool ownLeft = i < own.size();
  const bool latestLeft = j < latest.size();
  return sign(static_cast<int>(ownLeft) - static_cast<int>(latestLeft));
}

}  // namespace lumiwand
