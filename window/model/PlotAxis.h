#pragma once

#include <string>
#include <vector>

namespace lumiwand {

// The tick's values are sensor counts at about this many a g, on every class of machine: the
// readouts say so, and the plot's scale is drawn in g from it.
inline constexpr double kCountsPerG = 103.0;

struct AxisTick {
  double value = 0;   // in counts, where the tick sits on the axis
  std::string label;  // "0", "0.5 g", "-2 g"
  bool operator==(const AxisTick&) const = default;
};

// The labelled ticks of the plot's vertical axis, whose edges show +-`extent` counts: zero and a
// round step in g (0.1, 0.2, 0.25, 0.5, 1, 2, 5 and on by tens) as often as fits within the
// extent, at most `perSide` each way (at least one), from the top down. Just "0" when even the
// finest step lies outside the extent.
inline constexpr int kMaxTicksPerSide = 2;
std::vector<AxisTick> gScaleTicks(double extent, int perSide = kMaxTicksPerSide);

}  // namespace lumiwand
