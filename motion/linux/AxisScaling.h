#pragma once

#include <array>
#include <cstdint>

// The record that the SMC-class service answers, built from any accelerometer: byte 0 = x,
// byte 1 = the sign byte of x (the high byte of a 16-bit x), byte 2 = y, each axis at about
// kSmcCountsPerG counts per g and saturated to a signed byte. At that scale the tick's shown-roll
// correction is exact and its thresholds mean the same motion as on the 2x-weighted classes.
namespace lumiwand::linux_sensors {

using SensorRecord = std::array<std::int8_t, 3>;

inline constexpr double kSmcCountsPerG = 103.0;
// The PowerBook classes' own sensor (ams) answers about this many counts per g, which their 2x
// weighing expects; a sensor of another kind serving those classes answers at the same scale.
inline constexpr double kPowerBookCountsPerG = 51.5;
inline constexpr double kStandardGravity = 9.80665;  // m/s^2 per g

// Rounds to the nearest count and saturates to -128..127.
std::int8_t saturateToByte(double counts);

SensorRecord smcRecordFromCounts(double xCounts, double yCounts);
SensorRecord smcRecordFromG(double xG, double yG);
// The same layout at another scale, for a sensor that serves more than one class.
SensorRecord recordFromG(double xG, double yG, double countsPerG);

}  // namespace lumiwand::linux_sensors
