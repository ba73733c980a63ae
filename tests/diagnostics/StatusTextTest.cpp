/*
 * Checks the report text that statusText builds from a status code, version, model name and class
 * number. Each table row gives the inputs and the complete expected text, so line order, line
 * breaks and the missing final newline are all pinned.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "diagnostics/StatusText.h"

namespace lumiwand {
namespace {

struct StatusCase {
  const char* label;
  // 1 puts "SYSTEM OK" ahead of the version line; any other code in the table, 2 included, gives
  // an "SMS Error" line after it instead.
  std::int32_t status;
  std::string version;
  // A std::string, so a row can hold a NUL inside the name: "Mac", the NUL and "junk" make 8
  // bytes, and only "Mac" may reach the text. An empty model still keeps its own blank line.
  std::string model;
  std::int32_t macType;
  std::string expected;
};

// GoogleTest finds this by argument type and prints the label instead of the whole struct.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.label; }

class StatusTextTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTextTest, FillsTheFourLinesWithTheTextsAsTheyStand) {
  const StatusCase& c = GetParam();
  // Compared as a whole, so a directive that was expanded or dropped anywhere in the text fails
  // the row.
  EXPECT_EQ(statusText(c.status, c.version, c.model, c.macType), c.expected);
}

// Model names and versions come from the machine and the bundle: printf and %@ directives in
// them must come out literally, never consume an argument.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusTextTest,
    ::testing::Values(StatusCase{"GoodClass4", 1, "1.0", "MacBookPro5,4", 4,
                                 "SYSTEM OK\nVersion: 1.0\nMacBookPro5,4\nClass: 4"},
                      StatusCase{"GoodClass1FormatCharacters", 1, "2.%@", "Power%sBook%d %n%%", 1,
                                 "SYSTEM OK\nVersion: 2.%@\nPower%sBook%d %n%%\nClass: 1"},
                      StatusCase{"NoSensorClass3", -2, "1.0", "PowerBook5,6", 3,
                                 "Version: 1.0\nSMS Error: -2\nPowerBook5,6\nClass: 3"},
                      StatusCase{"FailureClass4FormatCharacters", -4, "1.0%d", "%s%@ 100%", 4,
                                 "Version: 1.0%d\nSMS Error: -4\n%s%@ 100%\nClass: 4"},
                      StatusCase{"LookupFailedEmptyModel", -1, "1.0", "", 1,
                                 "Version: 1.0\nSMS Error: -1\n\nClass: 1"},
                      // Only 1 is a good reading: an unexpected positive code is still a failure.
                      StatusCase{"UnknownPositiveCodeIsAFailure", 2, "1.0", "M", 3,
                                 "Version: 1.0\nSMS Error: 2\nM\nClass: 3"},
                      StatusCase{"ModelEndsAtItsNul", 1, "1.0", std::string("Mac\0junk", 8), 4,
                                 "SYSTEM OK\nVersion: 1.0\nMac\nClass: 4"},
                      StatusCase{"NonAsciiModel", -3, "1.0", "Caf\xC3\xA9 Book", 1,
                                 "Version: 1.0\nSMS Error: -3\nCaf\xC3\xA9 Book\nClass: 1"}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

}  // namespace
}  // namespace lumiwand
