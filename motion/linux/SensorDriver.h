#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "motion/linux/AxisScaling.h"
#include "motion/linux/LiveSensor.h"
#include "motion/linux/SysfsTree.h"
#include "platform/UserText.h"

namespace lumiwand::linux_sensors {

// A sensor a driver found: the files every reading opens (in this order) and how their texts
// become the answer record. decode answers nullopt for text it cannot read. A sensor that stays
// open between readings is live instead, and has no files.
struct SensorDevice {
  std::vector<std::filesystem::path> files;
  std::function<std::optional<SensorRecord>(std::span<const std::string> texts)> decode;
  std::shared_ptr<LiveSensor> live = nullptr;
  // What the window calls it: a controller's own name, or the laptop's accelerometer and its
  // driver. Empty until the registry names it after the driver that found it.
  std::string label = {};
};

// One accelerometer driver: probe answers the devices it finds under the tree, best first.
struct SensorDriver {
  std::string_view name;
  std::vector<SensorDevice> (*probe)(const SysfsTree& tree);
};

// The drivers, one file each.
std::vector<SensorDevice> probeAms(const SysfsTree& tree);
std::vector<SensorDevice> probeIioAccelerometers(const SysfsTree& tree);
std::vector<SensorDevice> probeAppleSmc(const SysfsTree& tree);
std::vector<SensorDevice> probeLis3lv02d(const SysfsTree& tree);
std::vector<SensorDevice> probeHdaps(const SysfsTree& tree);
std::vector<SensorDevice> probeEventAccelerometers(const SysfsTree& tree);

// The drivers that serve a service name, in probe order; empty for a name nobody serves.
std::span<const SensorDriver> driversForService(std::string_view serviceName);

// The counts per g of the records a service name answers, for a sensor that measures in g and
// so can serve any class (a live one).
double recordCountsPerG(std::string_view serviceName);

// What the window calls a sensor of the machine's own that a driver found, e.g. "the laptop's
// accelerometer (applesmc)".
std::string laptopSensorLabel(std::string_view driverName);
// Its template, for the window to translate where it shows the label.
std::span<const UserText> sensorLabelTexts();

// The first of the candidate paths that exists in the tree, or nullopt.
std::optional<std::string_view> firstExisting(const SysfsTree& tree,
                                              std::span<const std::string_view> candidates);

}  // namespace lumiwand::linux_sensors
