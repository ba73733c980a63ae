// lis3lv02d (HP and Dell laptops): "(x,y,z)\n" in mg. Newer kernels publish it under a faux
// device, older ones under the platform bus.
#include <array>

#include "motion/linux/SensorDriver.h"
#include "platform/SysfsParsers.h"

namespace lumiwand::linux_sensors {

using sysfs::parseParenthesisedIntegers;

namespace {

constexpr std::array<std::string_view, 2> kLis3Paths{
    "sys/devices/faux/lis3lv02d/position",
    "sys/devices/platform/lis3lv02d/position",
};
constexpr double kMilliGPerG = 1000.0;
constexpr std::size_t kLis3Axes = 3;

std::optional<SensorRecord> decodeLis3(std::span<const std::string> texts) {
  const auto values = parseParenthesisedIntegers(texts[0], kLis3Axes);
  if (!values) return std::nullopt;
  return smcRecordFromG(static_cast<double>((*values)[0]) / kMilliGPerG,
                        static_cast<double>((*values)[1]) / kMilliGPerG);
}

}  // namespace

std::vector<SensorDevice> probeLis3lv02d(const SysfsTree& tree) {
  const auto path = firstExisting(tree, kLis3Paths);
  if (!path) return {};
  return {SensorDevice{{tree.path(*path)}, decodeLis3}};
}

}  // namespace lumiwand::linux_sensors
