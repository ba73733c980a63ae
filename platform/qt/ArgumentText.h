#pragma once

#include <QString>
#include <string>

namespace lumiwand::qt {

// Command-line arguments as text for the option parser, without losing a byte: a file name need
// not be valid UTF-8 (the system's 8-bit encoding), and decoding it the usual way would turn its
// stray bytes into U+FFFD, naming another file. Each byte that is not part of valid UTF-8 is
// kept as the lone surrogate U+DC80..U+DCFF, and argumentBytes() gives it back, so that the
// file system sees the name byte for byte. (Such names are shown escaped by the log.)
QString argumentText(const char* raw);

// The bytes argumentText() was made from; ordinary text comes back as UTF-8.
std::string argumentBytes(const QString& text);

}  // namespace lumiwand::qt
