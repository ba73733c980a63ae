/*
 * Synthesises four layers side by side in one pass: the blade's tone, a whine, a wash of noise and
 * the ignition sparks. Each layer is brought to the same peak before mixing, so the level
 * constants alone set the balance. Fixed seeds drive the noise and the sparks, which makes the
 * result repeatable as long as the order of random draws stays the same.
 */
#include <algorithm>
#include <cmath>

#include "tools/soundgen/Recipes.h"

namespace lumiwand::soundgen {
namespace {

// The power-up at start: a crackle of ignition, then the blade's tone climbs from a growl to
// the resting hum while a whine sweeps up above it, and it settles into the hum.
constexpr double kSeconds = 1.3;
constexpr double kIgnitionSeconds = 0.2;
constexpr double kIgnitionRatePerSecond = 90.0;
constexpr double kSparkSeconds = 0.004;
constexpr double kSparkHighpassHz = 1800.0;
constexpr double kFromHz = 25.0;
constexpr double kHumHz = 100.0;
constexpr double kSweepSeconds = 0.9;
constexpr double kWhineFromHz = 300.0;
constexpr double kWhineToHz = 1600.0;
constexpr double kWhineLevel = 0.25;
constexpr double kWhinePeakAt = 0.6;
constexpr double kWashLevel = 0.3;
constexpr double kWashFromHz = 150.0;
constexpr double kWashToHz = 2500.0;
constexpr double kWashPeakAt = 0.45;
constexpr double kIgnitionLevel = 0.5;
constexpr double kFilterQ = 0.8;
constexpr double kFadeInSeconds = 0.005;
constexpr double kFadeOutSeconds = 0.2;
constexpr double kPeakDbfs = -7.0;
constexpr std::uint64_t kSeed = 0x57a27;

}  // namespace

Signal makeStart() {
  const std::size_t length = samplesFor(kSeconds);
  Random random(kSeed);
  Noise sparkNoise(NoiseColour::kWhite, kSeed + 1);
  Noise washNoise(NoiseColour::kPink, kSeed + 2);
  StateVariableFilter sparkFilter;
  StateVariableFilter washFilter;
  // Decay per sample: a spark falls to 1/e of its level in 0.004 * 48000 = 192 samples.
  const double sparkFade = std::exp(-1.0 / (kSparkSeconds * kSampleRate));

  Signal tone(length);
  Signal whine(length);
  Signal wash(length);
  Signal ignition(length);
  double tonePhase = 0.0;
  double whinePhase = 0.0;
  double spark = 0.0;
  for (std::size_t i = 0; i < length; ++i) {
    const double t = secondsAt(i);
    const double position = t / kSeconds;
    const double progress = std::min(t / kSweepSeconds, 1.0);
    const double eased = 1.0 - (1.0 - progress) * (1.0 - progress);

    // At 0.45 s progress is 0.5 and eased 0.75, so the pitch is 25 * 4^0.75, about 71 Hz.
    const double hz = kFromHz * std::pow(kHumHz / kFromHz, eased);
    // The phase is accumulated because the pitch changes every sample; computing it from t * hz
    // would bend the sweep.
    tonePhase = std::fmod(tonePhase + kTwoPi * hz / kSampleRate, kTwoPi);
    tone[i] = (0.15 + 0.85 * eased) * bladeTone(tonePhase);

    // Uses progress rather than eased, so the whine climbs at an even rate in octaves until 0.9 s.
    const double whineHz = kWhineFromHz * std::pow(kWhineToHz / kWhineFromHz, progress);
    whinePhase = std::fmod(whinePhase + kTwoPi * whineHz / kSampleRate, kTwoPi);
    whine[i] = hump(position, kWhinePeakAt) * std::sin(whinePhase);

    const double washHz = kWashFromHz * std::pow(kWashToHz / kWashFromHz, eased);
    wash[i] =
        hump(position, kWashPeakAt) * washFilter.step(washNoise.next(), washHz, kFilterQ).band;

    // The chance is 90 / 48000 per sample, or about 18 sparks over the 0.2 s. A new spark replaces
    // what is left of the last one.
    if (t < kIgnitionSeconds && random.uniform() < kIgnitionRatePerSecond / kSampleRate) {
      spark = random.between(0.4, 1.0);
    }
    spark *= sparkFade;
    ignition[i] = sparkFilter.step(spark * sparkNoise.next(), kSparkHighpassHz, kFilterQ).high;
  }
  for (Signal* part : {&tone, &whine, &wash, &ignition}) normalisePeak(*part, 0.0);

  Signal out(length);
  for (std::size_t i = 0; i < length; ++i) {
    out[i] = tone[i] + kWhineLevel * whine[i] + kWashLevel * wash[i] + kIgnitionLevel * ignition[i];
  }
  fadeEdges(out, kFadeInSeconds, kFadeOutSeconds);
  // Comes last because the weighted layers can add up to 2.05, and the fades may lower the peak.
  normalisePeak(out, kPeakDbfs);
  return out;
}

}  // namespace lumiwand::soundgen
