#include "platform/qt/ArgumentText.h"

#include <cstdint>
#include <string_view>

namespace lumiwand::qt {
namespace {

// Where a stray byte 0xNN is kept: U+DC00 + 0xNN (only 0x80..0xFF can be stray).
constexpr char16_t kStrayByteBase = 0xDC00;
constexpr char16_t kFirstStrayByte = 0xDC80;
constexpr char16_t kLastStrayByte = 0xDCFF;
constexpr char32_t kLargestCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point of the valid UTF-8 sequence at the start of bytes, and its length; 0 when the
// first byte does not start one (truncated, overlong, a surrogate, beyond U+10FFFF).
std::size_t decodeOne(std::string_view bytes, char32_t& point) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    point = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    point = lead & 0x1F;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    point = lead & 0x0F;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    point = lead & 0x07;
    smallest = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if (!isContinuation(next)) return 0;
    point = (point << 6) | (next & 0x3F);
  }
  if (point < smallest || point > kLargestCodePoint) return 0;
  if (point >= kFirstSurrogate && point <= kLastSurrogate) return 0;
  return length;
}

}  // namespace

QString argumentText(const char* raw) {
  QString text;
  std::string_view rest(raw);
  while (!rest.empty()) {
    char32_t point = 0;
    const std::size_t length = decodeOne(rest, point);
    if (length == 0) {
      text.append(
          QChar(static_cast<char16_t>(kStrayByteBase + static_cast<unsigned char>(rest[0]))));
      rest.remove_prefix(1);
      continue;
    }
    text.append(QString::fromUcs4(&point, 1));
    rest.remove_prefix(length);
  }
  return text;
}

std::string argumentBytes(const QString& text) {
  std::string bytes;
  QString run;  // ordinary text not yet encoded
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    const bool pairedHigh = QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                            QChar::isLowSurrogate(text[i + 1].unicode());
    if (pairedHigh) {
      run.append(text[i]).append(text[i + 1]);
      ++i;
    } else if (unit >= kFirstStrayByte && unit <= kLastStrayByte) {
      bytes += run.toStdString();
      run.clear();
      bytes.push_back(static_cast<char>(unit - kStrayByteBase));
    } else {
      run.append(text[i]);
    }
  }
  return bytes + run.toStdString();
}

}  // namespace lumiwand::qt
