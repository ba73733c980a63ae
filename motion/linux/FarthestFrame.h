#pragma once

#include <optional>
#include <span>

#include "motion/linux/LiveSensor.h"

// Which of the frames a stream reported since the previous reading becomes the next reading.
// The tick compares one reading with the one before, so a stream read at the tick's instant
// loses any strike shorter than the time between two ticks; answering the frame farthest from
// the previous reading keeps the largest change the tick could have seen.
namespace lumiwand::linux_sensors {

// How far a frame lies from the previous reading, on the record's two axes: they are what the
// tick compares, so the distance is measured on nothing else.
double distanceSquared(const RecordAxesG& from, const RecordAxesG& to);

// The running choice, so a reading that drains thousands of frames keeps one frame, not a
// list. Among frames equally far the latest wins: it is the state nearest to now.
class FarthestFrame {
 public:
  explicit FarthestFrame(const RecordAxesG& previous) : previous_(previous) {}

  void offer(const RecordAxesG& frame);
  // The chosen frame, or nullopt when none was offered.
  std::optional<RecordAxesG> chosen() const {
    return offered_ ? std::optional<RecordAxesG>(chosen_) : std::nullopt;
  }

 private:
  RecordAxesG previous_;
  // Not an optional: GCC 12 then warns of a read of the unset value where there is none.
  RecordAxesG chosen_;
  bool offered_ = false;
  double distance_ = 0;
};

// The whole choice at once: the frame farthest from previous, the latest among equals; when no
// frame arrived, current (the state the device holds: at rest, the resting value).
RecordAxesG chooseReading(const RecordAxesG& previous, std::span<const RecordAxesG> frames,
                          const RecordAxesG& current);

}  // namespace lumiwand::linux_sensors
