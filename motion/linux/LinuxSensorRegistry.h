#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "motion/SensorServices.h"
#include "motion/linux/BoundedReader.h"
#include "motion/linux/FoundDevices.h"
#include "motion/linux/ProbePacing.h"
#include "motion/linux/SensorDriver.h"
#include "motion/linux/SysfsTree.h"

namespace lumiwand::linux_sensors {

// The longest a reading may hold the caller; past it the reading fails and the tick goes on.
inline constexpr std::chrono::milliseconds kDefaultReadDeadline{40};

// The sensor services on Linux: each service name resolves to the accelerometer drivers that
// serve its machine class, probed under the tree's root. A service opens the device's files;
// its one method reads them and answers the record the class expects. Statuses are errno
// values. The lookup fails when the root holds no sys folder at all.
//
// A full probe lists folders and reads attributes, which costs more than the reading itself,
// so the devices found are remembered and probed again only as FoundDevices says: a device that
// goes is gone on the next call, and one that comes is found within the probe interval.
class LinuxSensorRegistry : public SensorRegistry {
 public:
  explicit LinuxSensorRegistry(std::filesystem::path sysRoot = "/",
                               std::chrono::milliseconds readDeadline = kDefaultReadDeadline,
                               ProbePacing pacing = ProbePacing());

  ServiceStatus findMatchingServices(std::string_view name,
                                     std::vector<std::unique_ptr<SensorService>>& matches) override;
  std::string sensorInUse() const override { return inUse_; }

 private:
  SysfsTree tree_;
  std::shared_ptr<BoundedReader> reader_;
  FoundDevices found_;
  std::string inUse_;
};

}  // namespace lumiwand::linux_sensors
