#include <cmath>

#include "tools/soundgen/Recipes.h"

namespace lumiwand::soundgen {
namespace {

// The hum repeats back to back, so every component completes a whole number of cycles over
// the file: the sample after the last one is exactly the first, and the seam cannot click.
constexpr std::size_t kLoopSamples = 72000;  // 1.5 s at 48 kHz
constexpr double kFundamentalCycles = 150;   // 100 Hz
constexpr double kDetunedCycles = 152;       // 101.3 Hz: beats twice per loop
constexpr double kDetunedLevel = 0.45;
constexpr double kVibratoCycles = 3;   // 2 Hz
constexpr double kVibratoDepth = 0.5;  // radians of phase swing
constexpr double kWobbleCycles = 1;    // 0.67 Hz swell of the level
constexpr double kWobbleDepth = 0.18;
constexpr double kWobblePhase = 1.1;
// A thin high fizz: partials at whole-cycle frequencies with fixed random phases, pulsed by
// the fundamental like an electric discharge.
constexpr int kFizzPartials = 48;
constexpr double kFizzLowestCycles = 1500;  // 1 kHz
constexpr double kFizzCycleSpacing = 97;
constexpr double kFizzLevel = 0.05;
constexpr double kFizzPulseSharpness = 6;
constexpr std::uint64_t kSeed = 0x1d1e0;
constexpr double kPeakDbfs = -9.0;

double cyclePhase(double cycles, std::size_t i) {
  return kTwoPi * cycles * static_cast<double>(i) / static_cast<double>(kLoopSamples);
}

}  // namespace

Signal makeHum() {
  Random random(kSeed);
  double fizzPhases[kFizzPartials];
  for (double& p : fizzPhases) p = random.between(0.0, kTwoPi);

  Signal out(kLoopSamples);
  for (std::size_t i = 0; i < kLoopSamples; ++i) {
    const double vibrato = kVibratoDepth * std::sin(cyclePhase(kVibratoCycles, i));
    const double main = bladeTone(cyclePhase(kFundamentalCycles, i) + vibrato);
    const double detuned = bladeTone(cyclePhase(kDetunedCycles, i) - 0.7 * vibrato);
    const double wobble =
        1.0 + kWobbleDepth * std::sin(cyclePhase(kWobbleCycles, i) + kWobblePhase);

    double fizz = 0.0;
    for (int p = 0; p < kFizzPartials; ++p) {
      fizz += std::sin(cyclePhase(kFizzLowestCycles + kFizzCycleSpacing * p, i) + fizzPhases[p]);
    }
    const double pulse =
        std::pow(0.5 + 0.5 * std::cos(cyclePhase(kFundamentalCycles, i)), kFizzPulseSharpness);
    out[i] = wobble * (main + kDetunedLevel * detuned + kFizzLevel * pulse * fizz);
  }
  normalisePeak(out, kPeakDbfs);
  return out;
}

}  // namespace lumiwand::soundgen
