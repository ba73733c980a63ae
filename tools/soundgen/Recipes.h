#pragma once

#include "tools/soundgen/Signal.h"

// One recipe per kind of sound in the bank. Each is a pure function of its variant number,
// so the bank comes out the same on every run.
namespace lumiwand::soundgen {

inline constexpr int kSwingVariants = 8;
inline constexpr int kStrikeVariants = 3;
inline constexpr int kHitVariants = 5;

Signal makeHum();
Signal makeSwing(int variant);
Signal makeStrike(int variant);
Signal makeHit(int variant);
Signal makePowerOn();
Signal makePowerOff();
Signal makeStart();

}  // namespace lumiwand::soundgen
