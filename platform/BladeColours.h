#pragma once

#include <array>
#include <string_view>

#include "platform/Rgb.h"

namespace lumiwand {

// The colours the user may give the blade: the window's glow and the controller's light bar
// both show it. `key` is what the settings keep; `label` what the user reads.
struct BladeColour {
  std::string_view key;
  std::string_view label;
  Rgb rgb;
};

inline constexpr std::array<BladeColour, 6> kBladeColours{{
    {"blue", "Blue", {0x20, 0x60, 0xff}},
    {"green", "Green", {0x10, 0xe0, 0x30}},
    {"red", "Red", {0xff, 0x10, 0x10}},
    {"purple", "Purple", {0x90, 0x20, 0xff}},
    {"amber", "Amber", {0xff, 0x90, 0x00}},
    {"white", "White", {0xff, 0xff, 0xff}},
}};

inline constexpr std::string_view kDefaultBladeColour = "blue";

// The colour kept under `key`; the default's for a key that names none (a hand-edited setting).
inline constexpr const BladeColour& bladeColourFor(std::string_view key) {
  for (const auto& colour : kBladeColours) {
    if (colour.key == key) return colour;
  }
  return kBladeColours.front();
}

}  // namespace lumiwand
