/*
 * Checks the texts and buttons of the alert built from the running version and the published
 * entry. A table holds both inputs with the expected result, and one parameterised test calls
 * versionAlert once per row and compares the fields. The rows pair an equal, an older and a newer
 * own version with and without a download address, since the buttons depend on both.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "update/VersionAlert.h"

namespace lumiwand {
namespace {

// Rows fill this by position and five of the fields are plain C strings, so two swapped values
// still compile and show up only as a failing comparison.
struct AlertCase {
  const char* label;
  const char* own;
  VersionEntry entry;
  const char* informative;
  const char* defaultButton;
  const char* alternateButton;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in AlertCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const AlertCase& c, std::ostream* os) { *os << c.label; }

class VersionAlertTest : public ::testing::TestWithParam<AlertCase> {};

TEST_P(VersionAlertTest, BuildsTheExactAlert) {
  const AlertCase& c = GetParam();
  const AlertRequest alert = versionAlert(c.own, c.entry);
  EXPECT_EQ(alert.messageText, "Version Info");
  EXPECT_EQ(alert.informativeText, c.informative);
  EXPECT_EQ(alert.defaultButton, c.defaultButton);
  EXPECT_EQ(alert.alternateButton, c.alternateButton);
  EXPECT_EQ(alert.otherButton, "");
}

constexpr const char* kUrl = "https://lumiwand.example/download/";

// Labels become part of the test names, so they must be unique and hold only letters, digits and
// underscores. Download is expected only when the versions differ and an address exists:
// SameIgnoringCase has kUrl but expects an empty alternate button. For own 1.9 against 1.10 the
// last parts compare as numbers, 9 < 10, so a newer version is announced.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionAlertTest,
    ::testing::Values(AlertCase{"SameIgnoringCase",
                                "1.0B1",
                                {"1.0b1", kUrl},
                                "You have the latest version available (1.0b1)",
                                "Hooray!",
                                ""},
                      AlertCase{"SameWithoutUrl",
                                "1.0",
                                {"1.0", std::nullopt},
                                "You have the latest version available (1.0)",
                                "Hooray!",
                                ""},
                      AlertCase{"OlderWithUrl",
                                "1.9",
                                {"1.10", kUrl},
                                "A newer version of this application is available (1.10)",
                                "Ignore",
                                "Download"},
                      AlertCase{"OlderWithoutUrl",
                                "1.0",
                                {"1.1", std::nullopt},
                                "A newer version of this application is available (1.1)",
                                "Ignore",
                                ""},
                      AlertCase{"NewerWithUrl",
                                "2.0",
                                {"1.5", kUrl},
                                "You are running 2.0.\nThe latest public release is 1.5.",
                                "Ignore",
                                "Download"},
                      AlertCase{"NewerByNumberNotByCharacter",
                                "1.10",
                                {"1.9", std::nullopt},
                                "You are running 1.10.\nThe latest public release is 1.9.",
                                "Ignore",
                                ""},
                      // Texts from the service are inserted, never read as formats.
                      AlertCase{"FormatCharactersStayLiteral",
                                "1.0%@",
                                {"2.0%s%n%d", kUrl},
                                "A newer version of this application is available (2.0%s%n%d)",
                                "Ignore",
                                "Download"}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

}  // namespace
}  // namespace lumiwand
