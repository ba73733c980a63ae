#include <gtest/gtest.h>

#include <string>

#include "platform/OneLine.h"

namespace lumiwand {
namespace {

TEST(OneLineTest, EveryLineBreakBecomesASpace) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"plain words", "plain words"},
      {"first\nsecond", "first second"},
      {"windows\r\nline", "windows  line"},
      {"\rtrailing\n", " trailing "},
      {"\n\n", "  "},
      // Other control and non-ASCII bytes are not line breaks and pass as they are.
      {"tab\there \xC3\xA9", "tab\there \xC3\xA9"},
      {std::string("nul\0kept", 8), std::string("nul\0kept", 8)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oneLine(c.text), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace lumiwand
