#pragma once

#include <cstdint>
#include <string>

#include "app/BladeHardware.h"
#include "platform/Desktop.h"
#include "platform/OutageWatch.h"

namespace lumiwand {

// The sensor the status line names, and its health as the log and the status line tell it: one
// line and one notice when it has stopped answering for a moment, one of each when it has been
// back for as long, and the new name when the registry moves on to another sensor.
class SensorInUse {
 public:
  // `hardware` is the controller's own and outlives this.
  SensorInUse(Desktop& desktop, const BladeHardware& hardware);

  // The first reading's verdict: the sensor that answered, by name, or none and why.
  void showAnswered();
  void showMissing(std::int32_t status);

  // Every later reading's status.
  void noteReading(std::int32_t status);
  // After a good later reading: a newer controller takes over from an older one without an
  // outage in between.
  void follow();

 private:
  std::string currentName() const;
  void name(std::string name);

  Desktop& desktop_;
  const BladeHardware& hardware_;
  OutageWatch outage_;
  std::string shown_;  // the sensor the status line names
};

}  // namespace lumiwand
