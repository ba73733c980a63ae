// The property-list reader takes whatever the version service sends. Whatever it accepts must
// be a dictionary within the depth limit, and writing the accepted value back as XML and
// reading it again must give the same value: the reader keeps every entry it reports and
// changes none of them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/qt/PropertyListReader.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using lumiwand::PlistArray;
using lumiwand::PlistData;
using lumiwand::PlistDate;
using lumiwand::PlistDict;
using lumiwand::PlistValue;
using lumiwand::testing::asText;
using lumiwand::testing::require;

// Counts containers on the deepest path: a plain value gives 0, an empty dictionary 1, and a
// dictionary holding an array of numbers 2.
int nesting(const PlistValue& value) {
  int deepest = 0;
  if (const auto* dict = std::get_if<PlistDict>(&value.value)) {
    for (const auto& [key, item] : *dict) deepest = std::max(deepest, nesting(item));
    return deepest + 1;
  }
  if (const auto* array = std::get_if<PlistArray>(&value.value)) {
    for (const auto& item : *array) deepest = std::max(deepest, nesting(item));
    return deepest + 1;
  }
  return 0;
}

// Works one character at a time on the original text, so the ampersands it adds are not escaped
// again: "a<b&c" becomes "a&lt;b&amp;c".
std::string escapedText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      // A raw carriage return would come back as a line feed after XML's line-end rule.
      case '\r':
        out += "&#13;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Packs three bytes into 24 bits and cuts them into four 6-bit digits, highest first. Empty data
// gives empty text.
std::string base64(const PlistData& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  constexpr unsigned kGroupBits = 24;
  constexpr unsigned kDigitBits = 6;
  constexpr unsigned kDigitMask = 0x3F;
  constexpr std::size_t kGroupBytes = 3;
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += kGroupBytes) {
    const std::size_t present = std::min(kGroupBytes, bytes.size() - i);
    unsigned group = 0;
    for (std::size_t k = 0; k < kGroupBytes; ++k) {
      // Absent bytes of a short last group count as zero, which keeps the present ones in the high
      // bits.
      group = (group << 8) | (k < present ? bytes[i + k] : 0U);
    }
    for (std::size_t k = 0; k <= kGroupBytes; ++k) {
      const unsigned shift = kGroupBits - kDigitBits * static_cast<unsigned>(k + 1);
      // A group with n bytes needs n + 1 digits, and "=" fills the rest. The single byte 0x4D
      // makes the group 0x4D0000, whose first digits are 19 and 16, so it is written "TQ==".
      out += k <= present ? kAlphabet[(group >> shift) & kDigitMask] : '=';
    }
  }
  return out;
}

// Declared ahead because the array and dictionary writers below recurse through it.
void writeValue(const PlistValue& value, std::string& out);

// One overload for each kind of value, picked by std::visit. All of them append to the caller's
// string, so nested values come out in document order.
struct ValueWriter {
  std::string& out;
  void operator()(const std::string& text) const {
    out += "<string>" + escapedText(text) + "</string>";
  }
  void operator()(std::int64_t number) const {
    out += "<integer>" + std::to_string(number) + "</integer>";
  }
  void operator()(double number) const {
    // Seventeen significant digits are enough to restore any finite double exactly; 0.1 is written
    // as 0.10000000000000001. Even with sign and exponent this fits well within the buffer.
    constexpr int kRoundTripDigits = 17;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", kRoundTripDigits, number);
    out += "<real>" + std::string(buffer) + "</real>";
  }
  void operator()(bool flag) const { out += flag ? "<true/>" : "<false/>"; }
  void operator()(const PlistDate& date) const {
    out += "<date>" + escapedText(date.iso8601) + "</date>";
  }
  void operator()(const PlistData& bytes) const { out += "<data>" + base64(bytes) + "</data>"; }
  void operator()(const PlistArray& array) const {
    out += "<array>";
    for (const auto& item : array) writeValue(item, out);
    out += "</array>";
  }
  void operator()(const PlistDict& dict) const {
    out += "<dict>";
    for (const auto& [key, item] : dict) {
      out += "<key>" + escapedText(key) + "</key>";
      writeValue(item, out);
    }
    out += "</dict>";
  }
};

void writeValue(const PlistValue& value, std::string& out) {
  std::visit(ValueWriter{out}, value.value);
}

// Also serves as the comparison form: two values count as the same when their documents match byte
// for byte.
std::string document(const PlistValue& root) {
  std::string out = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)";
  writeValue(root, out);
  out += "</plist>";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto list = lumiwand::qt::parsePropertyList(asText(data, size));
  // Refusing the input is a valid outcome, so there is nothing to check.
  if (!list) return 0;
  require(list->asDict() != nullptr, "an accepted list has a dictionary at its root");
  require(nesting(*list) <= lumiwand::qt::kMaxPropertyListDepth,
          "an accepted list stays within the nesting limit");

  // Compared as written text, so that a real that is not a number still equals itself.
  const std::string written = document(*list);
  // Escaping can make the text longer than the input was: a bare ">" grows from one byte to four.
  // A document over the reader's size limit could be refused for its length alone, so it proves
  // nothing about the round trip.
  if (written.size() > lumiwand::qt::kMaxPropertyListBytes) return 0;
  const auto again = lumiwand::qt::parsePropertyList(written);
  // Must come before the next check, which dereferences the result.
  require(again.has_value(), "an accepted list, written back, is accepted again");
  require(document(*again) == written, "an accepted list, written back, reads as the same value");
  return 0;
}
