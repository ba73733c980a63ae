#pragma once

#include <string>
#include <string_view>

namespace lumiwand {

// The subject and the start of the body, already escaped; used exactly as it stands.
inline constexpr std::string_view kReportQuery = "?subject=Lumiwand%20Error%20Report&body=";

// "mailto:" + mailbox + kReportQuery + the body percent-escaped as UTF-8. Every byte of the body
// outside the URL-safe set is escaped, so no text can add a header, end the body early or make
// an invalid address: any status text, however odd, gives an address that can be opened.
std::string reportAddress(std::string_view mailbox, std::string_view body);

}  // namespace lumiwand
