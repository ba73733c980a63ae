#pragma once

#include <cstdint>

namespace lumiwand {

// Sensor statuses that getMotion answers.
inline constexpr std::int32_t kMotionOk = 1;
inline constexpr std::int32_t kMotionLookupFailed = -1;
inline constexpr std::int32_t kMotionNoSensor = -2;
inline constexpr std::int32_t kMotionOpenFailed = -3;
inline constexpr std::int32_t kMotionReadFailed = -4;

// The number of values in a motion sample.
inline constexpr int kMotionSampleValues = 3;

// Reads one sample from the sensor service of the machine class through the process's sensor
// services: lookup, first match, open, one method call over records of structSize + 3 bytes,
// close. Writes the three values into sample only when it answers kMotionOk; each failure
// writes its one message line on the stream where it is detected.
std::int32_t getMotion(std::int32_t macType, std::int32_t structSize, std::int32_t* sample);

}  // namespace lumiwand
