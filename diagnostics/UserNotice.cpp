#include "diagnostics/UserNotice.h"

#include "motion/ReadingStatus.h"

namespace lumiwand {
namespace {

constexpr std::string_view kSeeReadme = "; see Troubleshooting in the README";

}  // namespace

std::string sensorNotice(std::int32_t status) {
  std::string text;
  switch (status) {
    case kMotionOk:
      return {};
    case kMotionNoSensor:
      return "No motion sensor found on this computer";
    case kMotionOpenFailed:
      text = "The motion sensor is there but may not be read by your user";
      break;
    case kMotionReadFailed:
      text = "The motion sensor gave no usable reading";
      break;
    case kMotionLookupFailed:
      text = "Couldn't look for a motion sensor";
      break;
    default:
      text = "The motion sensor failed (error " + std::to_string(status) + ")";
      break;
  }
  return text.append(kSeeReadme);
}

std::string reportNotTakenNotice(std::string_view mailbox, bool copied) {
  std::string text = "No mail program took the report; ";
  text += copied ? "its text is on the clipboard: paste it into a message to "
                 : "copy its text from the debug panel into a message to ";
  text += mailbox;
  return text;
}

}  // namespace lumiwand
