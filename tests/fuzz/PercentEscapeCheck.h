#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumiwand::testing {

// An independent reading of what an escaped URL component may hold: RFC 3986's unreserved
// characters and %XX with upper-case hex digits for every other byte, nothing else. Answers the
// decoded bytes, or nullopt when any other character appears or a '%' is not followed by two such
// digits.
inline std::optional<std::string> decodeEscapedComponent(std::string_view escaped) {
  const auto hexValue = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  const auto unreserved = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
  };
  constexpr int kHexBase = 16;
  std::string decoded;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (unreserved(escaped[i])) {
      decoded += escaped[i];
      continue;
    }
    constexpr std::size_t kEscapeLength = 3;
    if (escaped[i] != '%' || escaped.size() - i < kEscapeLength) return std::nullopt;
    const int high = hexValue(escaped[i + 1]);
    const int low = hexValue(escaped[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const auto byte = static_cast<char>(high * kHexBase + low);
    // An escaped unreserved character would still decode, but it means the escaper is not
    // escaping exactly the bytes it should.
    if (unreserved(byte)) return std::nullopt;
    decoded += byte;
    i += kEscapeLength - 1;
  }
  return decoded;
}

}  // namespace lumiwand::testing
