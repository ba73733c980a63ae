/*
 * Packs a tick's results for the window's live view, together with the gesture thresholds scaled
 * to the machine class.
 */
#include "app/LiveView.h"

namespace lumiwand {

GestureLines gestureLinesFor(std::int32_t macType) {
  const double weight = multiplierFor(macType);
  return GestureLines{
      .swing = kSwingThreshold / weight, .strike = kStrikeThreshold, .hit = kHitThreshold / weight};
}

MotionFrame motionFrame(const TickResult& tick, std::int32_t macType) {
  MotionFrame frame;
  // The shown roll, not the working one, so the view agrees with the text readout.
  frame.roll = tick.shownRoll;
  frame.tilt = tick.tilt;
  frame.swing = tick.smallerDifference;
  frame.jolt = tick.jolt;
  frame.swung = tick.swing;
  frame.impact = tick.impact;
  frame.lines = gestureLinesFor(macType);
  return frame;
}

}  // namespace lumiwand
