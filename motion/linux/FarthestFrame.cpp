#include "motion/linux/FarthestFrame.h"

namespace lumiwand::linux_sensors {
namespace {

// The record's first byte is the x axis, the last the y axis; the middle one is x's sign.
constexpr std::size_t kRecordX = 0;
constexpr std::size_t kRecordY = 2;

}  // namespace

int recordDistanceSquared(const SensorRecord& from, const SensorRecord& to) {
  const int dx = int{to[kRecordX]} - int{from[kRecordX]};
  const int dy = int{to[kRecordY]} - int{from[kRecordY]};
  return dx * dx + dy * dy;
}

void FarthestFrame::offer(const SensorRecord& frame) {
  const int distance = recordDistanceSquared(previous_, frame);
  if (!chosen_ || distance >= distance_) {
    chosen_ = frame;
    distance_ = distance;
  }
}

SensorRecord chooseReading(const SensorRecord& previous, std::span<const SensorRecord> frames,
                           const SensorRecord& current) {
  FarthestFrame choice(previous);
  for (const SensorRecord& frame : frames) choice.offer(frame);
  return choice.chosen().value_or(current);
}

}  // namespace lumiwand::linux_sensors
