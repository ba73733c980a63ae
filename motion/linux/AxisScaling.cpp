/*
 * Turns an acceleration in g into the three-byte record: the g functions multiply by a scale,
 * smcRecordFromCounts lays out the bytes and saturateToByte rounds each axis.
 */
#include "motion/linux/AxisScaling.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumiwand::linux_sensors {
namespace {

constexpr double kByteMin = std::numeric_limits<std::int8_t>::min();
constexpr double kByteMax = std::numeric_limits<std::int8_t>::max();
constexpr std::int8_t kNegativeSignByte = -1;
constexpr std::int8_t kPositiveSignByte = 0;

}  // namespace

std::int8_t saturateToByte(double counts) {
  // A NaN would pass through the clamp, and lround has no defined result for it.
  if (std::isnan(counts)) return 0;
  // Clamp before rounding so that huge values cannot overflow the conversion.
  return static_cast<std::int8_t>(std::lround(std::clamp(counts, kByteMin, kByteMax)));
}

SensorRecord smcRecordFromCounts(double xCounts, double yCounts) {
  const std::int8_t x = saturateToByte(xCounts);
  // The sign comes from the rounded byte: -0.4 counts gives x 0 and sign 0, -1.6 gives -2 and -1.
  return {x, x < 0 ? kNegativeSignByte : kPositiveSignByte, saturateToByte(yCounts)};
}

SensorRecord smcRecordFromG(double xG, double yG) { return recordFromG(xG, yG, kSmcCountsPerG); }

SensorRecord recordFromG(double xG, double yG, double countsPerG) {
  return smcRecordFromCounts(xG * countsPerG, yG * countsPerG);
}

}  // namespace lumiwand::linux_sensors
