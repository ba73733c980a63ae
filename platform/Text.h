#pragma once

#include <string>
#include <string_view>

namespace lumiwand {

// Percent-escapes text for use inside one URL component (a query value, a mailto body).
// The text is taken as UTF-8 bytes; every byte outside RFC 3986's unreserved set
// (A-Z a-z 0-9 - . _ ~) becomes %XX with upper-case hex digits, so '%', '&', '?', '#', '=',
// line breaks and non-ASCII characters can never change the URL's structure.
std::string percentEscape(std::string_view text);

// Makes text safe to write as one line of a log or a terminal: every byte of a C0 control
// (tab excepted), DEL, a C1 control (U+0080..U+009F), a direction control (U+061C, U+200E,
// U+200F, U+202A..U+202E, U+2066..U+2069) or a sequence that is no valid UTF-8 becomes \xNN
// with lower-case hex digits. Outside text can then neither break the line in two, forge a line
// of its own, send escape sequences to the user's terminal, nor reorder what it shows; text
// without such bytes comes back unchanged.
std::string escapeControlCharacters(std::string_view text);

}  // namespace lumiwand
