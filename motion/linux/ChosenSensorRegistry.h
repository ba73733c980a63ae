#pragma once

#include <filesystem>
#include <string>

#include "motion/SensorServices.h"
#include "motion/linux/LinuxSensorRegistry.h"
#include "motion/linux/SysfsTree.h"

namespace lumiwand::linux_sensors {

// The sensor services when the user chose an input-event accelerometer (--sensor): a service
// name that the event driver serves answers only the devices matching the choice, the most
// recently connected first, and none of the machine's own sensors; the other names keep their
// drivers. The choice is looked up afresh on every lookup, so a chosen controller that
// reconnects is found again.
class ChosenSensorRegistry : public SensorRegistry {
 public:
  ChosenSensorRegistry(std::filesystem::path sysRoot, std::string choice);

  ServiceStatus findMatchingServices(std::string_view name,
                                     std::vector<std::unique_ptr<SensorService>>& matches) override;

 private:
  SysfsTree tree_;
  std::string choice_;
  LinuxSensorRegistry others_;
};

}  // namespace lumiwand::linux_sensors
