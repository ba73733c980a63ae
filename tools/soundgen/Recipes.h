#pragma once

#include "tools/soundgen/Signal.h"

// One recipe per kind of sound in the bank (platform/SoundBank.h). Each is a pure function of
// its variant number, so the bank comes out the same on every run. A recipe with variants keeps
// one shape per sound the bank holds of its kind, and fails to compile when the counts differ.
namespace lumiwand::soundgen {

Signal makeHum();
Signal makeSwing(int variant);
Signal makeStrike(int variant);
Signal makeHit(int variant);
Signal makePowerOn();
Signal makePowerOff();
Signal makeStart();

}  // namespace lumiwand::soundgen
