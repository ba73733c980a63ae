/*
 * Answers service lookups by splitting them on the name: one that the event driver serves is
 * matched against the user's choice, and the rest go to an ordinary registry. Either path notes
 * the label of the sensor in use for sensorInUse. A LiveService then opens its sensor at the scale
 * of the name it was found for.
 */
#include "motion/linux/ChosenSensorRegistry.h"

#include <algorithm>
#include <cerrno>

#include "motion/linux/EventAccelerometers.h"
#include "motion/linux/SensorDriver.h"

namespace lumiwand::linux_sensors {
namespace {

constexpr std::string_view kSysFolder = "sys";

// Shares ownership of its sensor, so it stays usable after the list it came from is probed anew.
class LiveService : public SensorService {
 public:
  LiveService(std::shared_ptr<LiveSensor> sensor, double recordCountsPerG)
      : sensor_(std::move(sensor)), recordCountsPerG_(recordCountsPerG) {}

  ServiceStatus open(std::unique_ptr<SensorConnection>& connection) override {
    return openLiveSensor(sensor_, recordCountsPerG_, connection);
  }

 private:
  std::shared_ptr<LiveSensor> sensor_;
  double recordCountsPerG_;
};

bool servedByEventDriver(std::string_view serviceName) {
  const auto drivers = driversForService(serviceName);
  return std::any_of(drivers.begin(), drivers.end(), [](const SensorDriver& driver) {
    return driver.probe == probeEventAccelerometers;
  });
}

}  // namespace

// tree_ and found_ copy what others_ moves from; this holds only while others_ is declared after
// them.
ChosenSensorRegistry::ChosenSensorRegistry(std::filesystem::path sysRoot, std::string choice,
                                           ProbePacing pacing)
    : tree_(sysRoot),
      choice_(std::move(choice)),
      found_(pacing),
      others_(std::move(sysRoot), kDefaultReadDeadline, std::move(pacing)) {}

ServiceStatus ChosenSensorRegistry::findMatchingServices(
    std::string_view name, std::vector<std::unique_ptr<SensorService>>& matches) {
  if (!servedByEventDriver(name)) {
    const ServiceStatus status = others_.findMatchingServices(name, matches);
    inUse_ = others_.sensorInUse();
    return status;
  }
  // No sys folder is an error; a choice matching nothing still succeeds, with no matches added and
  // inUse_ empty.
  if (!tree_.hasFolder(kSysFolder)) return ENOENT;
  const auto probe = [&] { return probeChosenEventAccelerometers(tree_, choice_); };
  const double recordScale = recordCountsPerG(name);
  const auto& devices = found_.devicesFor(name, probe);
  inUse_ = devices.empty() ? std::string() : devices.front().label;
  for (const auto& device : devices) {
    matches.push_back(std::make_unique<LiveService>(device.live, recordScale));
  }
  return kServiceSuccess;
}

}  // namespace lumiwand::linux_sensors
