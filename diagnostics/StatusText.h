#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumiwand {

// The sensor status of a good reading; every other code is a failure.
inline constexpr std::int32_t kStatusGood = 1;

// The four-line verdict of the first tick, shown in the debug panel and mailed as the report.
//   good:    "SYSTEM OK\nVersion: <version>\n<model>\nClass: <class>"
//   failure: "Version: <version>\nSMS Error: <status>\n<model>\nClass: <class>"
// The model name is the machine's counted string, so it ends at its first NUL byte. Outside
// texts are inserted as they stand; none of them is ever read as a format.
std::string statusText(std::int32_t status, std::string_view version, std::string_view modelName,
                       std::int32_t macType);

}  // namespace lumiwand
