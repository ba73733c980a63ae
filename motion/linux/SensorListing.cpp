/*
 * Lists sensors by walking the drivers in the order the registry probes them, turning each device
 * into a label and a description.
 */
#include "motion/linux/SensorListing.h"

#include "motion/linux/EventAccelerometers.h"
#include "motion/linux/SensorDriver.h"
#include "platform/Text.h"

namespace lumiwand::linux_sensors {

std::vector<ListedSensor> findMotionSensors(const SysfsTree& tree, std::string_view serviceName,
                                            bool described) {
  std::vector<ListedSensor> found;
  for (const auto& driver : driversForService(serviceName)) {
    // The probe function identifies the driver here. Its devices are found by
    // findEventAccelerometers instead, and the continue keeps probe from being called for them.
    if (driver.probe == probeEventAccelerometers) {
      // Described from sysfs, so that a listing never takes a node from the registry.
      for (const auto& device : findEventAccelerometers(tree)) {
        found.push_back(
            {eventSensorLabel(device), described ? describeEventAccelerometer(device) : ""});
      }
      continue;
    }
    for (const auto& device : driver.probe(tree)) {
      const std::string label = laptopSensorLabel(driver.name);
      std::string where = device.files.empty() ? std::string() : device.files.front().string();
      // The path is escaped so that control characters in it cannot disturb the printed line.
      found.push_back({label, label + ": " + escapeControlCharacters(where)});
    }
  }
  return found;
}

}  // namespace lumiwand::linux_sensors
