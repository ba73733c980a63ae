#pragma once

#include <memory>

#include "motion/SensorServices.h"
#include "motion/linux/AxisScaling.h"

namespace lumiwand::linux_sensors {

// The acceleration along the two axes a record carries, in g.
struct RecordAxesG {
  double x = 0;
  double y = 0;
  bool operator==(const RecordAxesG&) const = default;
};

// A sensor that stays open between readings, such as an input-event device: a stream to drain
// rather than a file to reopen ten times a second. Every call returns at once, whatever the
// device does; open and read answer 0 or an errno value. Called from any thread, one call at a
// time per sensor or concurrently: implementations lock what they share.
class LiveSensor {
 public:
  virtual ~LiveSensor() = default;
  // Makes the sensor ready to read (a no-op when it already is).
  virtual int open() = 0;
  // The sensor's latest state.
  virtual int read(RecordAxesG& acceleration) = 0;
  // Lets go of the device until the next open: a sensor that is not read keeps nothing open.
  virtual void close() = 0;
  // Whether the device is still there, cheaply enough to ask on every lookup.
  virtual bool present() const = 0;
};

// The service side of a live sensor: opens it and, on success, stores a connection whose method
// answers its latest state as a record at recordCountsPerG (the scale of the service's class).
ServiceStatus openLiveSensor(const std::shared_ptr<LiveSensor>& sensor, double recordCountsPerG,
                             std::unique_ptr<SensorConnection>& connection);

}  // namespace lumiwand::linux_sensors
