#pragma once

#include <array>
#include <string_view>

#include "platform/Desktop.h"

namespace lumiwand {

// The controller buttons the user may choose for the power control, by their Linux key codes
// and the names the common controllers print on them.
struct ControllerButtonChoice {
  unsigned code;
  std::string_view label;
};

inline constexpr std::array<ControllerButtonChoice, 12> kControllerButtonChoices{{
    {kNoControllerButton, "None"},
    {0x130, "South (Cross; B on Nintendo; A on the Wii Remote)"},
    {0x131, "East (Circle; A on Nintendo)"},
    {0x133, "North (Triangle; X on Nintendo)"},
    {0x134, "West (Square; Y on Nintendo)"},
    {0x136, "Left shoulder (L1, L)"},
    {0x137, "Right shoulder (R1, R)"},
    {0x13a, "Select (Create, Share, Minus)"},
    {0x13b, "Start (Options, Plus)"},
    {0x13c, "Home (PS, Home)"},
    {0x101, "1 (Wii Remote)"},
    {0x102, "2 (Wii Remote)"},
}};

inline constexpr bool isControllerButtonChoice(unsigned code) {
  for (const auto& choice : kControllerButtonChoices) {
    if (choice.code == code) return true;
  }
  return false;
}

}  // namespace lumiwand
