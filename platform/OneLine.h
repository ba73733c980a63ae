#pragma once

#include <string>
#include <string_view>

namespace lumiwand {

// The text with every line break (LF or CR) turned into a space, so words from elsewhere (an
// errno text, a back-end's or a library's message) cannot split one log line into two or
// forge a second one. Nothing else changes: the length stays the same.
std::string oneLine(std::string_view text);

}  // namespace lumiwand
