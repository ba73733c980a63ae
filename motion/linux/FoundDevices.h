#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "motion/linux/ProbePacing.h"
#include "motion/linux/SensorDriver.h"

namespace lumiwand::linux_sensors {

// What a registry's last probe found, answered again until a new probe is due, and the owner of
// the devices it found: when it goes, their nodes close.
//
// A probe is made at once for a new service name, or when the device in use (the first found)
// has gone, so an unplugged controller reads as no sensor on the next lookup. A device of the
// machine's own is kept for as long as its files are there: nothing that connects later
// outranks it. Otherwise (a live device in use, or none found) the probe is repeated when the
// pacing allows, since a controller that connects later is read before one that connected
// earlier.
//
// Only the first device is ever read (getMotion opens the first match), so every other live
// device found is closed: an older controller's node, which kept it reporting, is let go as
// soon as a newer one takes over.
class FoundDevices {
 public:
  using Probe = std::function<std::vector<SensorDevice>()>;

  explicit FoundDevices(ProbePacing pacing = ProbePacing());

  const std::vector<SensorDevice>& devicesFor(std::string_view name, const Probe& probe);

 private:
  bool probeNeeded(std::string_view name);

  ProbePacing pacing_;
  std::optional<std::string> name_;
  std::vector<SensorDevice> devices_;
};

}  // namespace lumiwand::linux_sensors
