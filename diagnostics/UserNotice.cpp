/*
 * Picks the English sentence for a reading status or for a report that no mail program took, and
 * lists the sentences for translation. QT_TRANSLATE_NOOP only marks a literal for extraction and
 * leaves it as it is, so nothing is translated here. The lookup happens later, by context and
 * source text.
 */
#include "diagnostics/UserNotice.h"

#include <array>

#include "motion/ReadingStatus.h"

namespace lumiwand {
namespace {

// Must equal the "Notice" written out in the macros above and below, since extraction needs a
// literal there and a lookup under another context finds nothing.
constexpr const char* kContext = "Notice";
constexpr const char* kNoSensor =
    QT_TRANSLATE_NOOP("Notice", "No motion sensor found on this computer");
constexpr const char* kOpenFailed = QT_TRANSLATE_NOOP(
    "Notice",
    "The motion sensor is there but may not be read by your user; see Troubleshooting in the "
    "README");
constexpr const char* kReadFailed = QT_TRANSLATE_NOOP(
    "Notice", "The motion sensor gave no usable reading; see Troubleshooting in the README");
constexpr const char* kLookupFailed = QT_TRANSLATE_NOOP(
    "Notice", "Couldn't look for a motion sensor; see Troubleshooting in the README");
constexpr const char* kOtherFailure = QT_TRANSLATE_NOOP(
    "Notice", "The motion sensor failed (error %1); see Troubleshooting in the README");
constexpr const char* kReportOnClipboard = QT_TRANSLATE_NOOP(
    "Notice",
    "No mail program took the report; its text is on the clipboard: paste it into a message to "
    "%1");
constexpr const char* kReportInPanel = QT_TRANSLATE_NOOP(
    "Notice",
    "No mail program took the report; copy its text from the debug panel into a message to %1");

// A new notice has to be added here as well as defined, or userNoticeTexts won't hand it out.
constexpr std::array kTexts{
    UserText{kContext, kNoSensor},
    UserText{kContext, kOpenFailed},
    UserText{kContext, kReadFailed},
    UserText{kContext, kLookupFailed},
    UserText{kContext, kOtherFailure},
    UserText{kContext, kReportHandingOffNotice},
    UserText{kContext, kReportOnClipboard},
    UserText{kContext, kReportInPanel},
    UserText{"ReportButton", kNothingToReportTitle},
    UserText{"ReportButton", kReportSentTitle},
};

}  // namespace

std::string sensorNotice(std::int32_t status) {
  switch (status) {
    case kMotionOk:
      return {};
    case kMotionNoSensor:
      return kNoSensor;
    case kMotionOpenFailed:
      return kOpenFailed;
    case kMotionReadFailed:
      return kReadFailed;
    case kMotionLookupFailed:
      return kLookupFailed;
    // Takes any status not named above: -7, for example, passes "-7" as the value for %1.
    default:
      return fillUserText(kOtherFailure, {std::to_string(status)});
  }
}

// Both texts have one %1, so the mailbox fits whichever is chosen.
std::string reportNotTakenNotice(std::string_view mailbox, bool copied) {
  return fillUserText(copied ? kReportOnClipboard : kReportInPanel, {mailbox});
}

// The span views a static array, so it stays valid for the whole run.
std::span<const UserText> userNoticeTexts() { return kTexts; }

}  // namespace lumiwand
