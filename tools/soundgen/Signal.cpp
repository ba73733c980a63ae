/*
 * Produces samples one call at a time and then shapes whole signals in place. Noise draws white
 * samples from Random and colours them with its own memory, and a recipe can pass them on through
 * StateVariableFilter. These objects change on every call, so each stream needs its own, stepped
 * once per sample in order. bladeTone and hump hold no state: the caller advances phase and
 * position.
 */
#include "tools/soundgen/Signal.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace lumiwand::soundgen {
namespace {

constexpr double kTwoToThe53 = 9007199254740992.0;
constexpr int kMantissaShift = 11;  // 64 - 53 bits of a double's mantissa
constexpr double kBrownLeak = 0.997;
constexpr double kBrownStep = 0.06;
constexpr double kBrownGain = 3.0;
constexpr double kPinkGain = 0.11;

// Amplitudes of harmonics 1..12 of the blade tone.
constexpr double kBladeHarmonics[] = {1.0,  0.55, 0.65, 0.22, 0.38, 0.12,
                                      0.24, 0.07, 0.15, 0.05, 0.09, 0.04};

}  // namespace

// Rounds to the nearest sample, so a product that lands a hair under a whole number does not lose
// one.
std::size_t samplesFor(double seconds) {
  return static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

double secondsAt(std::size_t index) { return static_cast<double>(index) / kSampleRate; }

double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

std::uint64_t Random::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The top 53 bits fit a double exactly, so the largest result is (2^53 - 1) / 2^53, just below 1.
double Random::uniform() { return static_cast<double>(next() >> kMantissaShift) / kTwoToThe53; }

double Random::bipolar() { return 2.0 * uniform() - 1.0; }

double Random::between(double low, double high) { return low + (high - low) * uniform(); }

double Noise::next() {
  const double white = random_.bipolar();
  switch (colour_) {
    case NoiseColour::kWhite:
      return white;
    case NoiseColour::kPink: {
      // Paul Kellet's filter bank: a -3 dB/octave slope within a fraction of a dB.
      double* b = pink_;
      b[0] = 0.99886 * b[0] + white * 0.0555179;
      b[1] = 0.99332 * b[1] + white * 0.0750759;
      b[2] = 0.96900 * b[2] + white * 0.1538520;
      b[3] = 0.86650 * b[3] + white * 0.3104856;
      b[4] = 0.55000 * b[4] + white * 0.5329522;
      b[5] = -0.7616 * b[5] - white * 0.0168980;
      const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
      // Stored after the sum, so this term enters the output one sample late.
      b[6] = white * 0.115926;
      return pink * kPinkGain;
    }
    case NoiseColour::kBrown:
      // A leaky integrator: -6 dB/octave without drifting away from zero.
      brown_ = kBrownLeak * brown_ + kBrownStep * white;
      // With this leak and step brown_ can reach 0.06 / 0.003 = 20 at most, so the output is not
      // confined to -1..1.
      return brown_ * kBrownGain;
  }
  return white;
}

StateVariableFilter::Outputs StateVariableFilter::step(double input, double cutoffHz, double q) {
  // The tangent below runs off to infinity at half the sample rate, so the cutoff stops at 21600
  // Hz.
  const double nyquistSafe = std::min(cutoffHz, 0.45 * kSampleRate);
  const double g = std::tan(kPi * nyquistSafe / kSampleRate);
  const double k = 1.0 / q;
  const double a1 = 1.0 / (1.0 + g * (g + k));
  const double a2 = g * a1;
  const double a3 = g * a2;
  const double v3 = input - ic2_;
  const double v1 = a1 * ic1_ + a2 * v3;
  const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
  // Both states move only after v1 and v2 have been worked out from the old ones.
  ic1_ = 2.0 * v1 - ic1_;
  ic2_ = 2.0 * v2 - ic2_;
  return {v2, v1, input - k * v1 - v2};
}

// Harmonics are whole multiples of the phase, so callers may wrap it at 2 pi without a jump. The
// sum can exceed 1.
double bladeTone(double phase) {
  double sum = 0.0;
  for (std::size_t h = 0; h < std::size(kBladeHarmonics); ++h) {
    sum += kBladeHarmonics[h] * std::sin(static_cast<double>(h + 1) * phase);
  }
  return sum;
}

double bladeToneTopHarmonic() { return static_cast<double>(std::size(kBladeHarmonics)); }

// Squared sine up, squared cosine down, both flat at the top. With peakAt 0.6, positions 0.3 and
// 0.8 both give 0.5. peakAt must stay below 1, as the fall divides by 1 - peakAt.
double hump(double position, double peakAt) {
  const double u = std::clamp(position, 0.0, 1.0);
  if (u < peakAt) {
    const double s = std::sin(0.5 * kPi * u / peakAt);
    return s * s;
  }
  const double c = std::cos(0.5 * kPi * (u - peakAt) / (1.0 - peakAt));
  return c * c;
}

void fadeEdges(Signal& signal, double fadeInSeconds, double fadeOutSeconds) {
  const std::size_t in = std::min(samplesFor(fadeInSeconds), signal.size());
  const std::size_t out = std::min(samplesFor(fadeOutSeconds), signal.size());
  // Raised-cosine ramps; the outermost samples land exactly on zero so the sound starts and
  // ends without a step.
  for (std::size_t i = 0; i < in; ++i) {
    signal[i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(in));
  }
  for (std::size_t i = 0; i < out; ++i) {
    const double w = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(out));
    signal[signal.size() - 1 - i] *= w;
  }
}

double peakOf(const Signal& signal) {
  double peak = 0.0;
  for (double s : signal) peak = std::max(peak, std::abs(s));
  return peak;
}

// A silent or empty signal has no peak to scale from and is left as it is.
void normalisePeak(Signal& signal, double peakDbfs) {
  const double peak = peakOf(signal);
  if (peak <= 0.0) return;
  const double gain = dbToGain(peakDbfs) / peak;
  for (double& s : signal) s *= gain;
}

}  // namespace lumiwand::soundgen
