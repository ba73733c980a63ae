#include "diagnostics/UserNotice.h"

#include "diagnostics/StatusText.h"

namespace lumiwand {
namespace {

constexpr std::int32_t kLookupFailed = -1;
constexpr std::int32_t kNoSensor = -2;
constexpr std::int32_t kCannotOpen = -3;
constexpr std::int32_t kCannotRead = -4;
constexpr std::string_view kSeeReadme = "; see Troubleshooting in the README";

}  // namespace

std::string sensorNotice(std::int32_t status) {
  std::string text;
  switch (status) {
    case kStatusGood:
      return {};
    case kNoSensor:
      return "No motion sensor found on this computer";
    case kCannotOpen:
      text = "The motion sensor is there but may not be read by your user";
      break;
    case kCannotRead:
      text = "The motion sensor gave no usable reading";
      break;
    case kLookupFailed:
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
