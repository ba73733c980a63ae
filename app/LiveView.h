#pragma once

#include <cstdint>

#include "app/TickMath.h"
#include "platform/Desktop.h"

namespace lumiwand {

// The lines a tick compares against for one machine class, in the units the readouts show: a
// weighted class needs half the swing and half the jolt for a swing and a hit, while the strike
// line is not weighted.
GestureLines gestureLinesFor(std::int32_t macType);

// What the window's live view gets from one tick: the four values as the readouts show them.
MotionFrame motionFrame(const TickResult& tick, std::int32_t macType);

}  // namespace lumiwand
