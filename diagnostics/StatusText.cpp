#include "diagnostics/StatusText.h"

#include "motion/ReadingStatus.h"

namespace lumiwand {
namespace {

// The machine's model name is a C string: whatever follows a NUL was never part of it.
std::string_view upToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

std::string statusText(std::int32_t status, std::string_view version, std::string_view modelName,
                       std::int32_t macType) {
  std::string text;
  if (status == kMotionOk) {
    text += "SYSTEM OK\nVersion: ";
    text += version;
  } else {
    text += "Version: ";
    text += version;
    text += "\nSMS Error: ";
    text += std::to_string(status);
  }
  text += '\n';
  text += upToNul(modelName);
  text += "\nClass: ";
  text += std::to_string(macType);
  return text;
}

}  // namespace lumiwand
