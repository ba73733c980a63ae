#include <array>

#include "motion/linux/SensorDriver.h"

namespace lumiwand::linux_sensors {
namespace {

constexpr std::array kPowerBookDrivers{
    SensorDriver{"ams", probeAms},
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
  std::span<const SensorDriver> drivers;
};

const std::array kServiceDrivers{
    ServiceDrivers{"IOI2CMotionSensor", kPowerBookDrivers},
    ServiceDrivers{"PMUMotionSensor", kPowerBookDrivers},
    ServiceDrivers{"SMCMotionSensor", kSmcDrivers},
};

}  // namespace

std::span<const SensorDriver> driversForService(std::string_view serviceName) {
  for (const auto& entry : kServiceDrivers) {
    if (entry.serviceName == serviceName) return entry.drivers;
  }
  return {};
}

std::optional<std::string_view> firstExisting(const SysfsTree& tree,
                                              std::span<const std::string_view> candidates) {
  for (const auto candidate : candidates) {
    if (tree.hasFile(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace lumiwand::linux_sensors
