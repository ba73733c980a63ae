#pragma once

#include <cstdint>

#include "tools/soundgen/Signal.h"

namespace lumiwand::soundgen {

// A blade-on-blade clash: ringing metal (inharmonic partials with fast decays, each doubled by
// a slightly detuned twin so it shimmers), a noise burst for the impact, an optional low thump
// and crackle of sparks for the heavy ones, and a flare of the blade's hum.
struct ClashShape {
  double seconds;
  double baseHz;        // lowest partial of the ringing metal
  double decaySeconds;  // time constant of the lowest partial; higher ones die sooner
  double burstSeconds;  // time constant of the impact noise
  NoiseColour burstColour;
  double burstCentreHz;
  double burstLevel;
  double thumpLevel;  // 0: none
  double thumpStartHz;
  double crackleLevel;  // 0: none
  double crackleSeconds;
  double flareLevel;
  double fadeOutSeconds;
  std::uint64_t seed;
};

Signal makeClash(const ClashShape& shape);

}  // namespace lumiwand::soundgen
