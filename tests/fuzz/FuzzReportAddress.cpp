// The error report's body is the status text, which quotes the model name and the sensor's
// answer. Whatever its text, the address is the fixed mailto: head followed only by unreserved
// characters and %XX escapes, which decode back to the body: no text can add a header or end
// the body early.

#include <cstddef>
#include <cstdint>
#include <string>

#include "BuildInfo.h"
#include "diagnostics/ReportAddress.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/PercentEscapeCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using lumiwand::testing::require;
  const std::string_view body = lumiwand::testing::asText(data, size);
  const std::string mailbox = lumiwand::build::kReportMailbox;
  const std::string head = "mailto:" + mailbox + std::string(lumiwand::kReportQuery);
  const std::string address = lumiwand::reportAddress(mailbox, body);
  require(address.starts_with(head), "the address starts with the mailbox, subject and body key");
  const auto decoded =
      lumiwand::testing::decodeEscapedComponent(std::string_view(address).substr(head.size()));
  require(decoded.has_value(), "the body part holds only unreserved characters and %XX");
  require(*decoded == body, "the body part decodes back to the body");
  return 0;
}
