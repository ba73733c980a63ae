#pragma once

#include <string>
#include <string_view>

namespace lumiwand {

// Percent-escapes text for use inside one URL component (a query value, a mailto body).
// The text is taken as UTF-8 bytes; every byte outside RFC 3986's unreserved set
// (A-Z a-z 0-9 - . _ ~) becomes %XX with upper-case hex digits, so '%', '&', '?', '#', '=',
// line breaks and non-ASCII characters can never change the URL's structure.
std::string percentEscape(std::string_view text);

}  // namespace lumiwand
