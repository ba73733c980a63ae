#pragma once

#include <cstdint>
#include <string_view>

#include "motion/ReadingStatus.h"

namespace lumiwand {

// The number of values in a motion sample.
inline constexpr int kMotionSampleValues = 3;

// Reads one sample from the sensor service of the machine class through the process's sensor
// services: lookup, first match, open, one method call over records of structSize + 3 bytes,
// close. Writes the three values into sample only when it answers kMotionOk; each failure
// (motion/ReadingStatus.h) writes its one message line on the stream where it is detected.
std::int32_t getMotion(std::int32_t macType, std::int32_t structSize, std::int32_t* sample);

// The sensor service name getMotion looks up for the machine class.
std::string_view sensorServiceName(std::int32_t macType);

}  // namespace lumiwand
