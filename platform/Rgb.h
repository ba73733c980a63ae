#pragma once

#include <cstdint>

namespace lumiwand {

// An sRGB colour by its red, green and blue parts, 0..255 each.
struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

}  // namespace lumiwand
