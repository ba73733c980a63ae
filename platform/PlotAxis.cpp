#include "platform/PlotAxis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace lumiwand {
namespace {

// The steps within one decade, in tenths of a g times the decade.
constexpr std::array kSteps{0.1, 0.2, 0.25, 0.5};
constexpr double kDecade = 10.0;
// A step this much beyond any motion a hand makes ends the search.
constexpr double kLargestStep = 1e6;
// Steps that fit a whole number of times into the reach count as fitting, despite rounding.
constexpr double kSlack = 1e-9;

int stepsWithin(double reach, double step) {
  return static_cast<int>(std::floor(reach / step + kSlack));
}

// "0.25 g", "2 g", "-0.5 g": at most two decimals, none when whole.
std::string label(double g) {
  if (g == 0) return "0";
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.2f", g);
  std::string shown(text.data());
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown + " g";
}

// The finest round step, in g, of which at most `perSide` fit into `reach` g; 0 when no step
// fits at all.
double stepFor(double reach, int perSide) {
  for (double decade = 1; decade <= kLargestStep; decade *= kDecade) {
    for (const double step : kSteps) {
      const double g = step * decade;
      if (g > reach) return 0;
      if (stepsWithin(reach, g) <= perSide) return g;
    }
  }
  return 0;
}

}  // namespace

std::vector<AxisTick> gScaleTicks(double extent, int perSide) {
  const double reach = std::fabs(extent) / kCountsPerG;
  const double step = std::isfinite(reach) ? stepFor(reach, std::max(perSide, 1)) : 0;
  if (step == 0) return {{0, "0"}};
  const int count = stepsWithin(reach, step);
  std::vector<AxisTick> ticks;
  for (int i = count; i >= -count; --i) {
    const double g = i * step;
    ticks.push_back({g * kCountsPerG, label(g)});
  }
  return ticks;
}

}  // namespace lumiwand
