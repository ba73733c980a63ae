#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumiwand {

// Machine classes: which sensor service a machine reads and how its gestures are weighed.
inline constexpr std::int32_t kMachineClassI2c = 1;
inline constexpr std::int32_t kMachineClassPmu = 3;
// The SMC class is also the one whose motion counts once in a tick; every other class counts
// twice.
inline constexpr std::int32_t kMachineClassSmc = 4;

// The sensor service each class looks up, and under which the drivers answer.
inline constexpr std::string_view kI2cServiceName = "IOI2CMotionSensor";
inline constexpr std::string_view kPmuServiceName = "PMUMotionSensor";
inline constexpr std::string_view kSmcServiceName = "SMCMotionSensor";

// Record size bases: the sensor records are this many bytes plus three.
inline constexpr std::int32_t kStructSizePowerBook = 57;
inline constexpr std::int32_t kStructSizeSmc = 37;

struct MachineSpec {
  std::int32_t macType;
  std::int32_t structSize;
};

// Derives the machine class and record size base from the model name. The searches are
// literal and case-sensitive, and their order matters: the full model names win over their
// common prefix, and anything that names no known line is an SMC machine.
MachineSpec classifyMachine(std::string_view modelName);

// The start-up log line, e.g. "Specs: 3, PowerBook5,8". The model name is copied as plain text.
std::string specsLogLine(std::int32_t macType, std::string_view modelName);

}  // namespace lumiwand
