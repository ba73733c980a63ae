// applesmc (Intel MacBooks): "(x,y,z)\n" at about 251 counts per g.
#include <array>

#include "motion/linux/SensorDriver.h"
#include "platform/SysfsParsers.h"

namespace lumiwand::linux_sensors {

using sysfs::parseParenthesisedIntegers;

namespace {

constexpr std::string_view kAppleSmcPosition = "sys/devices/platform/applesmc.768/position";
constexpr double kAppleSmcCountsPerG = 251.0;
constexpr std::size_t kAppleSmcAxes = 3;

// All three axes must parse, though z never enters the record. The counts become g first:
// "(251,-126,0)" is x = 1 g and y = -0.502 g, which scale to 103 and -52 counts, so the record is
// {103, 0, -52}.
std::optional<SensorRecord> decodeAppleSmc(std::span<const std::string> texts) {
  const auto values = parseParenthesisedIntegers(texts[0], kAppleSmcAxes);
  if (!values) return std::nullopt;
  return smcRecordFromG(static_cast<double>((*values)[0]) / kAppleSmcCountsPerG,
                        static_cast<double>((*values)[1]) / kAppleSmcCountsPerG);
}

}  // namespace

std::vector<SensorDevice> probeAppleSmc(const SysfsTree& tree) {
  // No position file means no device, so the list is empty.
  if (!tree.hasFile(kAppleSmcPosition)) return {};
  return {SensorDevice{{tree.path(kAppleSmcPosition)}, decodeAppleSmc}};
}

}  // namespace lumiwand::linux_sensors
