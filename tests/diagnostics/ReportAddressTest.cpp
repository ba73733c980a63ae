/*
 * Checks that reportAddress builds a mailto address whose body survives escaping unchanged. The
 * table test cuts off the fixed prefix, decodes the rest with a strict decoder of its own and
 * compares it with the input, so it does not depend on the exact escapes. Two further tests pin
 * the exact text of one address and the handling of the mailbox.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>

#include "diagnostics/ReportAddress.h"
#include "diagnostics/StatusText.h"

namespace lumiwand {
namespace {

constexpr std::string_view kMailbox = "reports@lumiwand.example";
constexpr std::string_view kPrefix =
    "mailto:reports@lumiwand.example?subject=Lumiwand%20Error%20Report&body=";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower-case or anything else is not how the body is escaped
}

// Decodes an escaped body strictly: every '%' must start a two-digit escape, and nothing that
// could end the body or start another header may stand raw.
std::optional<std::string> decodeStrict(std::string_view escaped) {
  std::string decoded;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c == '%') {
      // Two characters must follow the percent sign: in "%4" at the end of the body, i + 2 equals
      // the size and the text is rejected.
      if (i + 2 >= escaped.size()) return std::nullopt;
      const int high = hexValue(escaped[i + 1]);
      const int low = hexValue(escaped[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // For "%C3" this gives 12 * 16 + 3 = 195, one byte of a UTF-8 sequence; bytes are collected
      // without being interpreted.
      decoded.push_back(static_cast<char>(high * 16 + low));
      // Skips the two digits; the loop's own step moves past the percent sign.
      i += 2;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
               c == '~') {
      decoded.push_back(c);
    } else {
      return std::nullopt;
    }
  }
  return decoded;
}

// The label doubles as the test name, so it may hold only letters, digits and underscores.
struct BodyCase {
  const char* label;
  std::string body;
};

void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.label; }

class ReportAddressTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(ReportAddressTest, KeepsThePrefixAndCarriesTheBodyWhole) {
  // Kept in a named string because escapedBody is a view into it.
  const std::string address = reportAddress(kMailbox, GetParam().body);

  // Must stop the test on failure, since the next line cuts the address at the prefix length.
  ASSERT_TRUE(address.starts_with(kPrefix)) << address;
  const std::string_view escapedBody = std::string_view(address).substr(kPrefix.size());
  const std::optional<std::string> decoded = decodeStrict(escapedBody);
  ASSERT_TRUE(decoded.has_value()) << "raw structural character in " << escapedBody;
  EXPECT_EQ(*decoded, GetParam().body);
}

// Text that already looks escaped must be escaped again: "%0D" has to travel as "%250D", or it
// would decode to a carriage return instead of the three characters given.
INSTANTIATE_TEST_SUITE_P(
    Table, ReportAddressTest,
    ::testing::Values(
        BodyCase{"FailureText", statusText(-2, "1.0", "MacBookPro5,4", 4)},
        BodyCase{"ModelWithSpaces", statusText(-3, "1.0", "Power Book G4 15 inch", 3)},
        BodyCase{"NonAscii", statusText(-1, "1.0", "Caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x97\xA1", 1)},
        BodyCase{"StrayPercent", statusText(-4, "1.0", "100% %zz %4", 4)},
        BodyCase{"HeaderInjection", "x&cc=victim@example.com&subject=owned"},
        BodyCase{"QueryAndFragment", "a?b=c#d"}, BodyCase{"EscapedLookingText", "%0D%0ABcc: x"},
        BodyCase{"CrLf", "line\r\nBcc: x"}, BodyCase{"Empty", ""}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

TEST(ReportAddress, EscapesTheFailureTextExactly) {
  // Spaces become %20 and not a plus sign, and a line feed becomes %0A alone, with no carriage
  // return added.
  EXPECT_EQ(reportAddress(kMailbox, "Version: 1.0\nSMS Error: -2\nMacBookPro5,4\nClass: 4"),
            std::string(kPrefix) +
                "Version%3A%201.0%0ASMS%20Error%3A%20-2%0AMacBookPro5%2C4%0AClass%3A%204");
}

TEST(ReportAddress, UsesTheMailboxAsGiven) {
  // The at sign of the mailbox stays raw, unlike the same character in a body.
  EXPECT_EQ(reportAddress("a@b.example", "x"),
            "mailto:a@b.example?subject=Lumiwand%20Error%20Report&body=x");
}

}  // namespace
}  // namespace lumiwand
