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

// A scale that covers values up to `reach` counts either way (its sign ignored): the finest
// round step of which at most `perSide` (at least one) reach to `reach` or past it, and its
// ticks from the top one, the first at or above `reach`, down to minus it. No value drawn on it
// lies beyond its outermost labels. Just "0" at `reach` for a reach that is no number or none.
struct CoveringScale {
  double top = 0;  // in counts: the top tick's value
  std::vector<AxisTick> ticks;
};
CoveringScale gScaleCovering(double reach, int perSide);

}  // namespace lumiwand
