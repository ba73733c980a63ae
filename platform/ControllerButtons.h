/*
 * Holds the fixed table of buttons offered for the power control and a check that a code is in it,
 * both usable at compile time.
 */
#pragma once

#include <array>
#include <string_view>

#include "platform/Desktop.h"
#include "platform/UserText.h"

namespace lumiwand {

// The controller buttons the user may choose for the power control, by their Linux key codes
// and the names the common controllers print on them.
struct ControllerButtonChoice {
  unsigned code;
  std::string_view label;
};

// The size is written out: an extra entry fails to compile, while a missing one would leave a
// blank choice with code 0. The labels are only marked for translation here, not translated.
inline constexpr std::array<ControllerButtonChoice, 12> kControllerButtonChoices{{
    {kNoControllerButton, QT_TRANSLATE_NOOP("ControllerButton", "None")},
    {0x130,
     QT_TRANSLATE_NOOP("ControllerButton", "South (Cross; B on Nintendo; A on the Wii Remote)")},
    {0x131, QT_TRANSLATE_NOOP("ControllerButton", "East (Circle; A on Nintendo)")},
    {0x133, QT_TRANSLATE_NOOP("ControllerButton", "North (Triangle; X on Nintendo)")},
    {0x134, QT_TRANSLATE_NOOP("ControllerButton", "West (Square; Y on Nintendo)")},
    {0x136, QT_TRANSLATE_NOOP("ControllerButton", "Left shoulder (L1, L)")},
    {0x137, QT_TRANSLATE_NOOP("ControllerButton", "Right shoulder (R1, R)")},
    {0x13a, QT_TRANSLATE_NOOP("ControllerButton", "Select (Create, Share, Minus)")},
    {0x13b, QT_TRANSLATE_NOOP("ControllerButton", "Start (Options, Plus)")},
    {0x13c, QT_TRANSLATE_NOOP("ControllerButton", "Home (PS, Home)")},
    {0x101, QT_TRANSLATE_NOOP("ControllerButton", "1 (Wii Remote)")},
    {0x102, QT_TRANSLATE_NOOP("ControllerButton", "2 (Wii Remote)")},
}};

// Code 0 passes, since None is an entry, and so does the default, 0x130; 0x132 matches no entry
// and gives false.
inline constexpr bool isControllerButtonChoice(unsigned code) {
  for (const auto& choice : kControllerButtonChoices) {
    if (choice.code == code) return true;
  }
  return false;
}

}  // namespace lumiwand
