#pragma once

#include <cstdint>

namespace lumiwand {

// What one sensor reading (getMotion, motion/SensorReader.h) answers. The values show in the
// debug panel's "SMS Error: N", in replay files' "error N" and in the outage log line, so they
// are part of what the program says and never change.
inline constexpr std::int32_t kMotionOk = 1;
inline constexpr std::int32_t kMotionLookupFailed = -1;  // the sensor service lookup failed
inline constexpr std::int32_t kMotionNoSensor = -2;      // no sensor matched the service
inline constexpr std::int32_t kMotionOpenFailed = -3;    // the sensor was found but not opened
inline constexpr std::int32_t kMotionReadFailed = -4;    // the read or its decoding failed

}  // namespace lumiwand
