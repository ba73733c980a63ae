/*
 * Blanks line breaks in a copy, so CRLF becomes two spaces.
 */
#include "platform/OneLine.h"

namespace lumiwand {

std::string oneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

}  // namespace lumiwand
