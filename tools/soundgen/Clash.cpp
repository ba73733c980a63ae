/*
 * Synthesises the clash of a blade as a sum of five layers of equal length: ringing partials, a
 * filtered noise burst, a low thump, crackling sparks and a flare of the hum. The shape's levels
 * scale each layer against the metal, which is mixed as it is. One random generator, seeded from
 * the shape, serves the metal first and then the sparks, so changing the order of those calls, or
 * the draws within them, changes the sound.
 */
#include "tools/soundgen/Clash.h"

#include <cmath>
#include <iterator>

namespace lumiwand::soundgen {
namespace {

// Mode ratios of a struck metal plate, roughly: far from a harmonic series, which is what
// makes it sound like metal and not like a note.
constexpr double kPartialRatios[] = {1.0,  1.59, 2.14, 2.65, 2.92, 3.50, 4.16,
                                     4.77, 5.40, 6.21, 7.33, 8.62, 9.91, 11.4};
constexpr double kRatioJitter = 0.03;
constexpr double kTwinDetune = 0.004;
constexpr double kTwinLevel = 0.7;
constexpr double kHigherPartialsDieFaster = 0.35;
constexpr double kAmplitudeFalloff = 0.3;
constexpr double kAmplitudeJitterLow = 0.4;
constexpr double kHighestPartialShare = 0.45;  // of the sample rate: clear of aliasing
constexpr double kDecayJitterLow = 0.7;
constexpr double kDecayJitterHigh = 1.3;
constexpr double kBurstQ = 0.7;
constexpr double kThumpEndHz = 45.0;
constexpr double kThumpSeconds = 0.09;
constexpr double kThumpSweepSeconds = 0.05;
constexpr double kSparkRatePerSecond = 500.0;
constexpr double kSparkSeconds = 0.003;
constexpr double kSparkHighpassHz = 2500.0;
constexpr double kSparkQ = 0.7;
constexpr double kRestingHumHz = 100.0;
constexpr double kFlarePitchRise = 0.5;
constexpr double kFlareSeconds = 0.25;
constexpr double kFadeInSeconds = 0.002;

double decayAt(double seconds, double timeConstant) { return std::exp(-seconds / timeConstant); }

struct Partial {
  double hz;
  double amplitude;
  double decay;
  double phase;
};

Signal ringingMetal(const ClashShape& shape, Random& random, std::size_t length) {
  std::vector<Partial> partials;
  for (std::size_t p = 0; p < std::size(kPartialRatios); ++p) {
    const auto order = static_cast<double>(p);
    // The jitter moves each partial by up to 3 % either way: at a base of 1000 Hz the second lies
    // between about 1542 and 1638 Hz.
    const double hz =
        shape.baseHz * kPartialRatios[p] * (1.0 + random.between(-1, 1) * kRatioJitter);
    const double amplitude =
        random.between(kAmplitudeJitterLow, 1.0) / (1.0 + kAmplitudeFalloff * order);
    // Higher partials die sooner: before the jitter, the last of the 14 has 1 / (1 + 0.35 * 13),
    // about 0.18, of the first one's decay time.
    const double decay = shape.decaySeconds / (1.0 + kHigherPartialsDieFaster * order) *
                         random.between(kDecayJitterLow, kDecayJitterHigh);
    // Drawn before this test, so every variant draws the same sequence whatever it skips.
    if (hz * (1.0 + kTwinDetune) >= kHighestPartialShare * kSampleRate) continue;
    // Each partial gets a slightly higher, quieter twin, and the two beat: 1000 and 1004 Hz swell
    // four times a second. The limit above is tested on the twin, so both stay below it.
    partials.push_back({hz, amplitude, decay, random.between(0, kTwoPi)});
    partials.push_back(
        {hz * (1.0 + kTwinDetune), kTwinLevel * amplitude, decay, random.between(0, kTwoPi)});
  }
  Signal out(length);
  for (const Partial& partial : partials) {
    for (std::size_t i = 0; i < length; ++i) {
      const double t = secondsAt(i);
      out[i] += partial.amplitude * decayAt(t, partial.decay) *
                std::sin(kTwoPi * partial.hz * t + partial.phase);
    }
  }
  normalisePeak(out, 0.0);
  return out;
}

Signal impactBurst(const ClashShape& shape, std::size_t length) {
  // Mixing a constant into the seed gives this noise a different seed from the sparks' noise,
  // still repeatable for the same shape.
  Noise noise(shape.burstColour, shape.seed ^ 0xb0057u);
  StateVariableFilter band;
  Signal out(length);
  for (std::size_t i = 0; i < length; ++i) {
    out[i] = decayAt(secondsAt(i), shape.burstSeconds) *
             band.step(noise.next(), shape.burstCentreHz, kBurstQ).band;
  }
  normalisePeak(out, 0.0);
  return out;
}

Signal thump(const ClashShape& shape, std::size_t length) {
  Signal out(length);
  double phase = 0.0;
  for (std::size_t i = 0; i < length; ++i) {
    const double t = secondsAt(i);
    const double hz =
        kThumpEndHz + (shape.thumpStartHz - kThumpEndHz) * decayAt(t, kThumpSweepSeconds);
    // The pitch falls as the sound runs, so the phase is summed step by step; the sine of the
    // current pitch times t would sweep wrongly. From a start of 145 Hz it is down to about 82 Hz
    // after 0.05 s.
    phase += kTwoPi * hz / kSampleRate;
    out[i] = decayAt(t, kThumpSeconds) * std::sin(phase);
  }
  return out;
}

Signal sparks(const ClashShape& shape, Random& random, std::size_t length) {
  Noise noise(NoiseColour::kWhite, shape.seed ^ 0x59a4c5u);
  StateVariableFilter highpass;
  // Multiplying by this once per sample gives the exponential fade, to about 37 % after 3 ms,
  // without an exp call each time.
  const double sparkFade = decayAt(1.0 / kSampleRate, kSparkSeconds);
  double spark = 0.0;
  Signal out(length);
  for (std::size_t i = 0; i < length; ++i) {
    // Fewer and fainter sparks as the shower dies down.
    const double dying = decayAt(secondsAt(i), shape.crackleSeconds);
    // The chance per sample is the wanted rate over the sample rate: about 500 sparks a second at
    // first, 184 once crackleSeconds have passed.
    if (random.uniform() < kSparkRatePerSecond * dying / kSampleRate) {
      // A new spark replaces what is left of the last one, so close sparks don't pile up.
      spark = dying * random.between(0.3, 1.0);
    }
    spark *= sparkFade;
    out[i] = highpass.step(spark * noise.next(), kSparkHighpassHz, kSparkQ).high;
  }
  normalisePeak(out, 0.0);
  return out;
}

Signal humFlare(std::size_t length) {
  Signal out(length);
  double phase = 0.0;
  for (std::size_t i = 0; i < length; ++i) {
    const double level = decayAt(secondsAt(i), kFlareSeconds);
    // The pitch starts at 150 Hz and sinks towards 100, about 118 Hz after 0.25 s. The phase is
    // wrapped to one turn as it accumulates.
    phase = std::fmod(
        phase + kTwoPi * kRestingHumHz * (1.0 + kFlarePitchRise * level) / kSampleRate, kTwoPi);
    out[i] = level * bladeTone(phase);
  }
  normalisePeak(out, 0.0);
  return out;
}

}  // namespace

Signal makeClash(const ClashShape& shape) {
  const std::size_t length = samplesFor(shape.seconds);
  Random random(shape.seed);
  const Signal metal = ringingMetal(shape, random, length);
  const Signal burst = impactBurst(shape, length);
  // A layer at level zero is left silent instead of being computed. Skipping the sparks also skips
  // their random draws, which disturbs nothing because no later layer uses the generator.
  const Signal low = shape.thumpLevel > 0 ? thump(shape, length) : Signal(length);
  const Signal crackle = shape.crackleLevel > 0 ? sparks(shape, random, length) : Signal(length);
  const Signal flare = humFlare(length);

  Signal out(length);
  for (std::size_t i = 0; i < length; ++i) {
    out[i] = metal[i] + shape.burstLevel * burst[i] + shape.thumpLevel * low[i] +
             shape.crackleLevel * crackle[i] + shape.flareLevel * flare[i];
  }
  // The partials start at random phases, so the mix can begin away from zero; the short fade-in
  // keeps that from being a click.
  fadeEdges(out, kFadeInSeconds, shape.fadeOutSeconds);
  return out;
}

}  // namespace lumiwand::soundgen
