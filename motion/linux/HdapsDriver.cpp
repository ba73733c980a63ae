// hdaps (ThinkPads): "(x,y)\n" in raw counts around a resting point that the driver
// publishes in calibrate; the difference is the reading.
#include "motion/linux/SensorDriver.h"
#include "platform/SysfsParsers.h"

namespace lumiwand::linux_sensors {

using sysfs::parseParenthesisedIntegers;

namespace {

constexpr std::string_view kHdapsPosition = "sys/devices/platform/hdaps/position";
constexpr std::string_view kHdapsCalibrate = "sys/devices/platform/hdaps/calibrate";
constexpr std::size_t kHdapsAxes = 2;

std::optional<SensorRecord> decodeHdaps(std::span<const std::string> texts) {
  const auto position = parseParenthesisedIntegers(texts[0], kHdapsAxes);
  const auto rest = parseParenthesisedIntegers(texts[1], kHdapsAxes);
  if (!position || !rest) return std::nullopt;
  // In double: the texts may hold any 64-bit value, and their difference must not overflow.
  return smcRecordFromCounts(static_cast<double>((*position)[0]) - static_cast<double>((*rest)[0]),
                             static_cast<double>((*position)[1]) - static_cast<double>((*rest)[1]));
}

}  // namespace

std::vector<SensorDevice> probeHdaps(const SysfsTree& tree) {
  if (!tree.hasFile(kHdapsPosition)) return {};
  // calibrate is opened with position on every reading: without it there is no zero.
  return {SensorDevice{{tree.path(kHdapsPosition), tree.path(kHdapsCalibrate)}, decodeHdaps}};
}

}  // namespace lumiwand::linux_sensors
