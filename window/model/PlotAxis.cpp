#include "window/model/PlotAxis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace lumiwand {
namespace {

// The round steps of the first decade, in g (0.1 to 0.5); each further decade ten times these.
constexpr std::array kSteps{0.1, 0.2, 0.25, 0.5};
constexpr double kDecade = 10.0;
// Steps up to 10^this g: far beyond any motion a hand makes.
constexpr int kLargestDecade = 6;
// Steps that fit a whole number of times into the reach count as fitting, despite rounding.
constexpr double kSlack = 1e-9;

// "0.25 g", "2 g", "-0.5 g": at most two decimals, none when whole.
std::string label(double g) {
  constexpr long kHundred = 100;
  constexpr long kTen = 10;
  const long hundredths = std::lround(g * kHundred);
  if (hundredths == 0) return "0";
  const long magnitude = std::labs(hundredths);
  std::string shown = (hundredths < 0 ? "-" : "") + std::to_string(magnitude / kHundred);
  const long fraction = magnitude % kHundred;
  if (fraction != 0) {
    shown += '.' + std::to_string(fraction / kTen);
    if (fraction % kTen != 0) shown += std::to_string(fraction % kTen);
  }
  return shown + " g";
}

// The ticks at every step from `count` steps up down to `count` steps below zero.
std::vector<AxisTick> ticksOf(double step, int count) {
  std::vector<AxisTick> ticks;
  for (int i = count; i >= -count; --i) {
    const double g = i * step;
    ticks.push_back({g * kCountsPerG, label(g)});
  }
  return ticks;
}

// How many steps reach to `reach` or past it.
int stepsCovering(double reach, double step) {
  return std::max(1, static_cast<int>(std::ceil(reach / step - kSlack)));
}

}  // namespace

CoveringScale gScaleCovering(double reach, int perSide) {
  const double g = std::fabs(reach) / kCountsPerG;
  if (!std::isfinite(g) || g == 0) return {std::fabs(reach), {{0, "0"}}};
  const int most = std::max(perSide, 1);
  double step = 0;
  for (int power = 0; power <= kLargestDecade && step == 0; ++power) {
    for (const double round : kSteps) {
      const double candidate = round * std::pow(kDecade, power);
      if (stepsCovering(g, candidate) <= most) {
        step = candidate;
        break;
      }
    }
  }
  // Beyond every step: one tick a side at the reach itself would be no round number; zero only.
  if (step == 0) return {std::fabs(reach), {{0, "0"}}};
  const int count = stepsCovering(g, step);
  return {count * step * kCountsPerG, ticksOf(step, count)};
}

}  // namespace lumiwand
