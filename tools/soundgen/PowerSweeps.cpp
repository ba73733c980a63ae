#include <algorithm>
#include <cmath>

#include "tools/soundgen/Recipes.h"

namespace lumiwand::soundgen {
namespace {

constexpr double kRestingHumHz = 100.0;
constexpr double kPeakDbfs = -7.0;
constexpr double kFadeInSeconds = 0.01;

// A sweep of the blade's tone between two pitches, with a band of noise that follows it.
struct Sweep {
  double seconds;
  double fromHz;
  double toHz;
  double sweepSeconds;  // then the pitch holds
  double noiseFromHz;
  double noiseToHz;
  double noiseLevel;
  double noisePeakAt;
  bool fadesAway;  // the level dies with the pitch (power off) or holds (power on)
  double fadeOutSeconds;
  std::uint64_t seed;
};

constexpr Sweep kPowerOn = {0.80, 32,   kRestingHumHz, 0.55, 250,  4000,
                            0.45, 0.35, false,         0.12, 0x0e0};
constexpr Sweep kPowerOff = {0.65, kRestingHumHz, 26,   0.60, 3500, 200,
                             0.40, 0.25,          true, 0.08, 0x0ff};
constexpr double kRiseSeconds = 0.25;  // power on: level climbs while the pitch does
constexpr double kDieCurve = 1.5;
constexpr double kNoiseQ = 1.3;

Signal makeSweep(const Sweep& sweep) {
  const std::size_t length = samplesFor(sweep.seconds);
  Noise noise(NoiseColour::kPink, sweep.seed);
  StateVariableFilter band;
  Signal tone(length);
  Signal wash(length);
  double phase = 0.0;
  for (std::size_t i = 0; i < length; ++i) {
    const double t = secondsAt(i);
    const double progress = std::min(t / sweep.sweepSeconds, 1.0);
    // Exponential in pitch, eased at the end so it lands on the hum without a corner.
    const double eased = 1.0 - (1.0 - progress) * (1.0 - progress);
    const double hz = sweep.fromHz * std::pow(sweep.toHz / sweep.fromHz, eased);
    phase = std::fmod(phase + kTwoPi * hz / kSampleRate, kTwoPi);
    const double position = t / sweep.seconds;
    const double level = sweep.fadesAway ? std::pow(1.0 - position, kDieCurve)
                                         : std::min(0.2 + t / kRiseSeconds, 1.0);
    tone[i] = level * bladeTone(phase);

    const double centreHz =
        sweep.noiseFromHz * std::pow(sweep.noiseToHz / sweep.noiseFromHz, eased);
    wash[i] = hump(position, sweep.noisePeakAt) * band.step(noise.next(), centreHz, kNoiseQ).band;
  }
  normalisePeak(tone, 0.0);
  normalisePeak(wash, 0.0);
  Signal out(length);
  for (std::size_t i = 0; i < length; ++i) out[i] = tone[i] + sweep.noiseLevel * wash[i];
  fadeEdges(out, kFadeInSeconds, sweep.fadeOutSeconds);
  normalisePeak(out, kPeakDbfs);
  return out;
}

}  // namespace

Signal makePowerOn() { return makeSweep(kPowerOn); }
Signal makePowerOff() { return makeSweep(kPowerOff); }

}  // namespace lumiwand::soundgen
