/*
 * Maps a service name to its drivers, in probe order, and to the counts per g of its records; it
 * also builds the laptop sensor's label and picks the first path present in a sysfs tree. Both
 * service lookups go through entryFor but treat an unknown name differently: driversForService
 * answers an empty span, while recordCountsPerG falls back to kSmcCountsPerG. The tables are
 * constant, so no call affects a later one.
 */
#include <array>
#include <string>

#include "motion/MachineClass.h"
#include "motion/linux/SensorDriver.h"

namespace lumiwand::linux_sensors {
namespace {

constexpr std::array kPowerBookDrivers{
    SensorDriver{"ams", probeAms},
    // Last: a laptop's own sensor outranks a controller in the hand.
    SensorDriver{"evdev", probeEventAccelerometers},
};

// Probe order: the generic IIO interface first, then the older platform drivers.
constexpr std::array kSmcDrivers{
    SensorDriver{"iio-accel", probeIioAccelerometers},
    SensorDriver{"applesmc", probeAppleSmc},
    SensorDriver{"lis3lv02d", probeLis3lv02d},
    SensorDriver{"hdaps", probeHdaps},
    // Last: a laptop's own sensor outranks a controller in the hand.
    SensorDriver{"evdev", probeEventAccelerometers},
};

struct ServiceDrivers {
  std::string_view serviceName;
  // A view, not a copy: the array behind it must have static storage, as the two tables above do,
  // because driversForService hands this span to its callers.
  std::span<const SensorDriver> drivers;
  double recordCountsPerG;
};

const std::array kServiceDrivers{
    ServiceDrivers{kI2cServiceName, kPowerBookDrivers, kPowerBookCountsPerG},
    ServiceDrivers{kPmuServiceName, kPowerBookDrivers, kPowerBookCountsPerG},
    ServiceDrivers{kSmcServiceName, kSmcDrivers, kSmcCountsPerG},
};

const ServiceDrivers* entryFor(std::string_view serviceName) {
  for (const auto& entry : kServiceDrivers) {
    if (entry.serviceName == serviceName) return &entry;
  }
  // Null means an unknown name; both callers must test for it before reading the entry.
  return nullptr;
}

}  // namespace

std::span<const SensorDriver> driversForService(std::string_view serviceName) {
  const ServiceDrivers* entry = entryFor(serviceName);
  return entry != nullptr ? entry->drivers : std::span<const SensorDriver>();
}

double recordCountsPerG(std::string_view serviceName) {
  const ServiceDrivers* entry = entryFor(serviceName);
  return entry != nullptr ? entry->recordCountsPerG : kSmcCountsPerG;
}

namespace {

constexpr const char* kLaptopSensor =
    QT_TRANSLATE_NOOP("Sensor", "the laptop's accelerometer (%1)");
constexpr std::array kSensorLabelTexts{UserText{"Sensor", kLaptopSensor}};

}  // namespace

std::string laptopSensorLabel(std::string_view driverName) {
  return fillUserText(kLaptopSensor, {driverName});
}

std::span<const UserText> sensorLabelTexts() { return kSensorLabelTexts; }

// The order of candidates is the preference: if the second and third exist, the second is
// answered. The result views the candidate's own characters, so that text must outlive it.
std::optional<std::string_view> firstExisting(const SysfsTree& tree,
                                              std::span<const std::string_view> candidates) {
  for (const auto candidate : candidates) {
    if (tree.hasFile(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace lumiwand::linux_sensors
