#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Building blocks of our own synthesis: a seeded random source, coloured noise, filters,
// the blade's buzzing tone and the envelopes and level tools every recipe shares.
namespace lumiwand::soundgen {

inline constexpr int kSampleRate = 48000;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

using Signal = std::vector<double>;

std::size_t samplesFor(double seconds);
double secondsAt(std::size_t index);
double dbToGain(double db);

// A small, fully specified generator (SplitMix64), so the bank is identical on every machine
// and every standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  double uniform();  // [0, 1)
  double bipolar();  // [-1, 1)
  double between(double low, double high);

 private:
  std::uint64_t next();
  std::uint64_t state_;
};

enum class NoiseColour { kWhite, kPink, kBrown };

class Noise {
 public:
  Noise(NoiseColour colour, std::uint64_t seed) : colour_(colour), random_(seed) {}
  double next();

 private:
  NoiseColour colour_;
  Random random_;
  double pink_[7] = {};
  double brown_ = 0.0;
};

// Zavalishin's trapezoidal state-variable filter: stays stable while its frequency moves every
// sample, which the sweeping whooshes need.
class StateVariableFilter {
 public:
  struct Outputs {
    double low;
    double band;
    double high;
  };
  Outputs step(double input, double cutoffHz, double q);

 private:
  double ic1_ = 0.0;
  double ic2_ = 0.0;
};

// The blade's buzzing tone at a running phase (radians): a fundamental with a fixed recipe of
// harmonics, stronger odd ones giving the electric edge.
double bladeTone(double phase);
// Highest frequency bladeTone puts out, as a multiple of its fundamental.
double bladeToneTopHarmonic();

// Smooth hump over 0..1 that rises to 1 at `peakAt` and falls back to 0 at 1.
double hump(double position, double peakAt);

void fadeEdges(Signal& signal, double fadeInSeconds, double fadeOutSeconds);
void normalisePeak(Signal& signal, double peakDbfs);
double peakOf(const Signal& signal);

}  // namespace lumiwand::soundgen
