/*
 * Joins a mail link from its parts in one string, escaping only the body.
 */
#include "diagnostics/ReportAddress.h"

#include "platform/Text.h"

namespace lumiwand {

std::string reportAddress(std::string_view mailbox, std::string_view body) {
  static constexpr std::string_view kScheme = "mailto:";
  std::string address;
  // A starting size only: each escaped byte takes three characters.
  address.reserve(kScheme.size() + mailbox.size() + kReportQuery.size() + body.size());
  address += kScheme;
  address += mailbox;
  address += kReportQuery;
  address += percentEscape(body);
  return address;
}

}  // namespace lumiwand
