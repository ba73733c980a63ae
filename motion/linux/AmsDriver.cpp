// ams (PowerBook and iBook motion sensors): "x y z\n", signed 8-bit values at about 51.5
// counts per g, handed on byte for byte as the PowerBook classes expect.
#include <array>
#include <limits>

#include "motion/linux/SensorDriver.h"
#include "platform/SysfsParsers.h"

namespace lumiwand::linux_sensors {

using sysfs::parseSpacedIntegers;

namespace {

constexpr std::array<std::string_view, 2> kAmsPaths{
    "sys/devices/platform/ams/current",  // current kernels
    "sys/devices/ams/current",           // older kernels
};
constexpr std::size_t kAmsAxes = 3;

bool fitsByte(std::int64_t value) {
  return value >= std::numeric_limits<std::int8_t>::min() &&
         value <= std::numeric_limits<std::int8_t>::max();
}

std::optional<SensorRecord> decodeAms(std::span<const std::string> texts) {
  const auto values = parseSpacedIntegers(texts[0], kAmsAxes);
  if (!values) return std::nullopt;
  SensorRecord record{};
  for (std::size_t i = 0; i < kAmsAxes; ++i) {
    // The driver only ever prints signed bytes; anything else is not its text.
    if (!fitsByte((*values)[i])) return std::nullopt;
    record[i] = static_cast<std::int8_t>((*values)[i]);
  }
  return record;
}

}  // namespace

std::vector<SensorDevice> probeAms(const SysfsTree& tree) {
  const auto path = firstExisting(tree, kAmsPaths);
  if (!path) return {};
  return {SensorDevice{{tree.path(*path)}, decodeAms}};
}

}  // namespace lumiwand::linux_sensors
