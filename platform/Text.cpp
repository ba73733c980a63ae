#include "platform/Text.h"

#include <cstddef>

namespace lumiwand {
namespace {

constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kTab = '\t';
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;
constexpr char32_t kArabicLetterMark = 0x061C;
constexpr char32_t kLeftToRightMark = 0x200E;
constexpr char32_t kRightToLeftMark = 0x200F;
constexpr char32_t kFirstEmbedding = 0x202A;  // LRE, RLE, PDF, LRO, RLO
constexpr char32_t kLastEmbedding = 0x202E;
constexpr char32_t kFirstIsolate = 0x2066;  // LRI, RLI, FSI, PDI
constexpr char32_t kLastIsolate = 0x2069;
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationTag = 0x80;

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

bool isContinuation(unsigned char byte) { return (byte & kContinuationMask) == kContinuationTag; }

// The byte range the second byte of a sequence may take after this lead byte, so that overlong
// forms, surrogates and code points past U+10FFFF are refused; the sequence's length.
struct LeadByte {
  std::size_t length = 0;  // 0: no valid lead byte
  unsigned char secondMin = 0x80;
  unsigned char secondMax = 0xBF;
};

LeadByte leadByte(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {2};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {};
}

// The length of the valid UTF-8 sequence at the start of text, or 0 when there is none.
std::size_t validSequenceLength(std::string_view text) {
  const LeadByte lead = leadByte(static_cast<unsigned char>(text.front()));
  if (lead.length == 0 || text.size() < lead.length) return 0;
  const auto second = static_cast<unsigned char>(text[1]);
  if (second < lead.secondMin || second > lead.secondMax) return 0;
  for (std::size_t i = 2; i < lead.length; ++i) {
    if (!isContinuation(static_cast<unsigned char>(text[i]))) return 0;
  }
  return lead.length;
}

// The code point of a valid sequence.
char32_t codePointOf(std::string_view sequence) {
  static constexpr unsigned char kLeadMasks[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t codePoint = static_cast<unsigned char>(sequence[0]) & kLeadMasks[sequence.size()];
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  }
  return codePoint;
}

bool isC1(char32_t codePoint) { return codePoint >= kFirstC1 && codePoint <= kLastC1; }

// The invisible marks that reorder the text around them: outside text could make a line read
// differently from what it holds (a file name that seems to end in .motion, a forged word).
bool isDirectionControl(char32_t codePoint) {
  return codePoint == kArabicLetterMark || codePoint == kLeftToRightMark ||
         codePoint == kRightToLeftMark ||
         (codePoint >= kFirstEmbedding && codePoint <= kLastEmbedding) ||
         (codePoint >= kFirstIsolate && codePoint <= kLastIsolate);
}

void appendHexEscape(std::string& out, unsigned char byte) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

}  // namespace

std::string percentEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (isUnreserved(byte)) {
      escaped.push_back(ch);
    } else {
      escaped.push_back('%');
      escaped.push_back(kHex[byte >> 4]);
      escaped.push_back(kHex[byte & 0x0F]);
    }
  }
  return escaped;
}

std::string escapeControlCharacters(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    if (byte < kContinuationTag) {
      if ((byte < kFirstPrintable && byte != kTab) || byte == kDelete) {
        appendHexEscape(shown, byte);
      } else {
        shown += text.front();
      }
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = validSequenceLength(text);
    const std::string_view sequence = text.substr(0, length == 0 ? 1 : length);
    if (length == 0 || isC1(codePointOf(sequence)) || isDirectionControl(codePointOf(sequence))) {
      for (const char c : sequence) appendHexEscape(shown, static_cast<unsigned char>(c));
    } else {
      shown += sequence;
    }
    text.remove_prefix(sequence.size());
  }
  return shown;
}

}  // namespace lumiwand
