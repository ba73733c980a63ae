#pragma once

#include <filesystem>
#include <string>

#include "motion/SensorServices.h"
#include "motion/linux/FoundDevices.h"
#include "motion/linux/LinuxSensorRegistry.h"
#include "motion/linux/ProbePacing.h"
#include "motion/linux/SysfsTree.h"

namespace lumiwand::linux_sensors {

// The sensor services when the user chose an input-event accelerometer (--sensor): a service
// name that the event driver serves answers only the devices matching the choice, the most
// recently connected first, and none of the machine's own sensors; the other names keep their
// drivers. The choice is probed again as FoundDevices says, so a chosen controller that
// reconnects is found again.
class ChosenSensorRegistry : public SensorRegistry {
 public:
  ChosenSensorRegistry(std::filesystem::path sysRoot, std::string choice,
                       ProbePacing pacing = ProbePacing());

  ServiceStatus findMatchingServices(std::string_view name,
                                     std::vector<std::unique_ptr<SensorService>>& matches) override;
  std::string sensorInUse() const override { return inUse_; }

 private:
  SysfsTree tree_;
  std::string choice_;
  FoundDevices found_;
  LinuxSensorRegistry others_;
  std::string inUse_;
};

}  // namespace lumiwand::linux_sensors
