#include "motion/linux/ChosenSensorRegistry.h"

#include <algorithm>
#include <cerrno>

#include "motion/linux/EventAccelerometers.h"
#include "motion/linux/SensorDriver.h"

namespace lumiwand::linux_sensors {
namespace {

constexpr std::string_view kSysFolder = "sys";

class LiveService : public SensorService {
 public:
  explicit LiveService(std::shared_ptr<LiveSensor> sensor) : sensor_(std::move(sensor)) {}

  ServiceStatus open(std::unique_ptr<SensorConnection>& connection) override {
    return openLiveSensor(sensor_, connection);
  }

 private:
  std::shared_ptr<LiveSensor> sensor_;
};

bool servedByEventDriver(std::string_view serviceName) {
  const auto drivers = driversForService(serviceName);
  return std::any_of(drivers.begin(), drivers.end(), [](const SensorDriver& driver) {
    return driver.probe == probeEventAccelerometers;
  });
}

}  // namespace

ChosenSensorRegistry::ChosenSensorRegistry(std::filesystem::path sysRoot, std::string choice)
    : tree_(sysRoot), choice_(std::move(choice)), others_(std::move(sysRoot)) {}

ServiceStatus ChosenSensorRegistry::findMatchingServices(
    std::string_view name, std::vector<std::unique_ptr<SensorService>>& matches) {
  if (!servedByEventDriver(name)) return others_.findMatchingServices(name, matches);
  if (!tree_.hasFolder(kSysFolder)) return ENOENT;
  for (auto& device : probeChosenEventAccelerometers(tree_, choice_)) {
    matches.push_back(std::make_unique<LiveService>(std::move(device.live)));
  }
  return kServiceSuccess;
}

}  // namespace lumiwand::linux_sensors
