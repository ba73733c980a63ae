#include <cmath>
#include <iterator>

#include "platform/SoundBank.h"
#include "tools/soundgen/Recipes.h"

namespace lumiwand::soundgen {
namespace {

// One swing: the blade passes the listener. Its hum rises in pitch and level on the approach
// and falls away after (a Doppler-like curve), carried on a whoosh of band-passed noise whose
// band climbs with the speed.
struct SwingShape {
  double seconds;
  double peakAt;     // where in the swing the blade passes closest, 0..1
  double pitchRise;  // extra hum pitch at the pass, as a fraction of the resting pitch
  NoiseColour colour;
  double bandLowHz;   // whoosh band at rest
  double bandHighHz;  // whoosh band at the pass
  double q;           // how whistly the whoosh is
  double humLevel;
  double noiseLevel;
};

// Audibly different swings: lengths, pitch curves and noise colours all vary.
constexpr SwingShape kSwings[] = {
    {0.55, 0.45, 0.35, NoiseColour::kPink, 300, 1800, 1.2, 0.90, 0.60},
    {0.72, 0.35, 0.55, NoiseColour::kWhite, 500, 3500, 2.0, 0.70, 0.50},
    {0.46, 0.55, 0.25, NoiseColour::kBrown, 150, 900, 0.9, 1.00, 0.80},
    {0.90, 0.50, 0.45, NoiseColour::kPink, 250, 2400, 1.6, 0.80, 0.70},
    {0.63, 0.30, 0.70, NoiseColour::kWhite, 700, 5000, 3.0, 0.60, 0.45},
    {1.05, 0.60, 0.30, NoiseColour::kBrown, 200, 1400, 1.1, 1.00, 0.90},
    {0.80, 0.40, 0.60, NoiseColour::kPink, 400, 3000, 2.5, 0.75, 0.55},
    {0.38, 0.50, 0.40, NoiseColour::kWhite, 350, 2200, 1.4, 0.85, 0.60},
};

static_assert(std::size(kSwings) == static_cast<std::size_t>(kSwingSounds.count),
              "one shape per swing of the bank");

constexpr double kRestingHumHz = 100.0;
constexpr double kHumLevelCurve = 1.3;  // the hum swells later than the whoosh
constexpr double kWhooshFloor = 0.12;   // a little air even before the pass
constexpr double kFadeInSeconds = 0.01;
constexpr double kFadeOutSeconds = 0.04;
constexpr double kPeakDbfs = -8.0;
constexpr std::uint64_t kSeedBase = 0x5a1e60;

}  // namespace

Signal makeSwing(int variant) {
  const SwingShape& shape = kSwings[static_cast<std::size_t>(variant) % std::size(kSwings)];
  const std::size_t length = samplesFor(shape.seconds);
  Noise noise(shape.colour, kSeedBase + static_cast<std::uint64_t>(variant));
  StateVariableFilter band;

  Signal hum(length);
  Signal whoosh(length);
  double phase = 0.0;
  for (std::size_t i = 0; i < length; ++i) {
    const double closeness =
        hump(static_cast<double>(i) / static_cast<double>(length - 1), shape.peakAt);
    const double humHz = kRestingHumHz * (1.0 + shape.pitchRise * closeness);
    phase = std::fmod(phase + kTwoPi * humHz / kSampleRate, kTwoPi);
    hum[i] = std::pow(closeness, kHumLevelCurve) * bladeTone(phase);

    const double centreHz =
        shape.bandLowHz * std::pow(shape.bandHighHz / shape.bandLowHz, closeness);
    whoosh[i] = (kWhooshFloor + closeness) * band.step(noise.next(), centreHz, shape.q).band;
  }
  normalisePeak(hum, 0.0);
  normalisePeak(whoosh, 0.0);

  Signal out(length);
  for (std::size_t i = 0; i < length; ++i) {
    out[i] = shape.humLevel * hum[i] + shape.noiseLevel * whoosh[i];
  }
  fadeEdges(out, kFadeInSeconds, kFadeOutSeconds);
  normalisePeak(out, kPeakDbfs);
  return out;
}

}  // namespace lumiwand::soundgen
