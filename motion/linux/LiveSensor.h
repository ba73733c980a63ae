#pragma once

#include <memory>

#include "motion/SensorServices.h"
#include "motion/linux/AxisScaling.h"

namespace lumiwand::linux_sensors {

// A sensor that stays open between readings, such as an input-event device: a stream to drain
// rather than a file to reopen ten times a second. Both calls return at once, whatever the
// device does, and answer 0 or an errno value. Called from any thread, one call at a time per
// sensor or concurrently: implementations lock what they share.
class LiveSensor {
 public:
  virtual ~LiveSensor() = default;
  // Makes the sensor ready to read (a no-op when it already is).
  virtual int open() = 0;
  // The record of the sensor's latest state.
  virtual int read(SensorRecord& record) = 0;
};

// The service side of a live sensor: opens it and, on success, stores a connection whose method
// answers its latest record.
ServiceStatus openLiveSensor(const std::shared_ptr<LiveSensor>& sensor,
                             std::unique_ptr<SensorConnection>& connection);

}  // namespace lumiwand::linux_sensors
