#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumiwand {

// The four-line verdict of the first tick, shown in the debug panel and mailed as the report;
// status is a reading status of motion/ReadingStatus.h.
//   good:    "SYSTEM OK\nVersion: <version>\n<model>\nClass: <class>"
//   failure: "Version: <version>\nSMS Error: <status>\n<model>\nClass: <class>"
// The model name is the machine's counted string, so it ends at its first NUL byte. Outside
// texts are inserted as they stand; none of them is ever read as a format.
std::string statusText(std::int32_t status, std::string_view version, std::string_view modelName,
                       std::int32_t macType);

}  // namespace lumiwand
