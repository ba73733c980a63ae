#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/UserText.h"

namespace lumiwand {

// What the window's status line says, in plain words, after a first reading with this status;
// empty for a good reading. The codes stay in the debug panel; this is for the user.
std::string sensorNotice(std::int32_t status);

// What the status line says at once when the report goes to the desktop: finding and starting a
// mail program can take seconds, and a click should answer within a moment.
inline constexpr const char* kReportHandingOffNotice =
    QT_TRANSLATE_NOOP("Notice", "Handing the report to your mail program…");

// The report button's titles once nothing is left to report: after a good first reading, and
// after the report went to a mail program.
inline constexpr const char* kNothingToReportTitle =
    QT_TRANSLATE_NOOP("ReportButton", "Nothing to report");
inline constexpr const char* kReportSentTitle = QT_TRANSLATE_NOOP("ReportButton", "Thank you!");

// What the status line says when no program took the error report, so the user can still send
// it by hand; copied says whether its text made it onto the clipboard.
std::string reportNotTakenNotice(std::string_view mailbox, bool copied);

// Every text above, for the window to translate where it shows them.
std::span<const UserText> userNoticeTexts();

}  // namespace lumiwand
