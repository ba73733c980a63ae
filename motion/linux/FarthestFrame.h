#pragma once

#include <optional>
#include <span>

#include "motion/linux/AxisScaling.h"

// Which of the frames a stream reported since the previous reading becomes the next reading.
// The tick compares one reading with the one before, so a stream read at the tick's instant
// loses any strike shorter than the time between two ticks; answering the frame farthest from
// the previous reading keeps the largest change the tick could have seen.
namespace lumiwand::linux_sensors {

// How far a frame lies from the previous reading, in the record's own counts: the record's two
// axes are what the tick compares, so the distance is measured on nothing else.
int recordDistanceSquared(const SensorRecord& from, const SensorRecord& to);

// The running choice, so a reading that drains thousands of frames keeps one record, not a
// list. Among frames equally far the latest wins: it is the state nearest to now.
class FarthestFrame {
 public:
  explicit FarthestFrame(const SensorRecord& previous) : previous_(previous) {}

  void offer(const SensorRecord& frame);
  // The chosen frame, or nullopt when none was offered.
  const std::optional<SensorRecord>& chosen() const { return chosen_; }

 private:
  SensorRecord previous_;
  std::optional<SensorRecord> chosen_;
  int distance_ = 0;
};

// The whole choice at once: the frame farthest from previous, the latest among equals; when no
// frame arrived, current (the state the device holds: at rest, the resting value).
SensorRecord chooseReading(const SensorRecord& previous, std::span<const SensorRecord> frames,
                           const SensorRecord& current);

}  // namespace lumiwand::linux_sensors
