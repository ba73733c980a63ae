/*
 * Keeps a running choice of the frame farthest from the previous reading; chooseReading feeds a
 * whole list through the same offer, so both ways follow one rule.
 */
#include "motion/linux/FarthestFrame.h"

namespace lumiwand::linux_sensors {
double distanceSquared(const RecordAxesG& from, const RecordAxesG& to) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  return dx * dx + dy * dy;
}

void FarthestFrame::offer(const RecordAxesG& frame) {
  const double distance = distanceSquared(previous_, frame);
  // With previous (0, 0), frames (1, 0), (0, 2), (2, 0) give 1, 4, 4: the >= lets (2, 0) replace
  // (0, 2).
  if (!offered_ || distance >= distance_) {
    chosen_ = frame;
    distance_ = distance;
    offered_ = true;
  }
}

RecordAxesG chooseReading(const RecordAxesG& previous, std::span<const RecordAxesG> frames,
                          const RecordAxesG& current) {
  FarthestFrame choice(previous);
  for (const RecordAxesG& frame : frames) choice.offer(frame);
  return choice.chosen().value_or(current);
}

}  // namespace lumiwand::linux_sensors
