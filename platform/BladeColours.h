#pragma once

#include <array>
#include <string_view>

#include "platform/Rgb.h"
#include "platform/UserText.h"

namespace lumiwand {

// The colours the user may give the blade: the window's glow and the controller's light bar
// both show it. `key` is what the settings keep; `label` what the user reads.
struct BladeColour {
  std::string_view key;
  std::string_view label;
  Rgb rgb;
};

inline constexpr std::array<BladeColour, 6> kBladeColours{{
    {"blue", QT_TRANSLATE_NOOP("BladeColour", "Blue"), {0x20, 0x60, 0xff}},
    {"green", QT_TRANSLATE_NOOP("BladeColour", "Green"), {0x10, 0xe0, 0x30}},
    {"red", QT_TRANSLATE_NOOP("BladeColour", "Red"), {0xff, 0x10, 0x10}},
    {"purple", QT_TRANSLATE_NOOP("BladeColour", "Purple"), {0x90, 0x20, 0xff}},
    {"amber", QT_TRANSLATE_NOOP("BladeColour", "Amber"), {0xff, 0x90, 0x00}},
    {"white", QT_TRANSLATE_NOOP("BladeColour", "White"), {0xff, 0xff, 0xff}},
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
