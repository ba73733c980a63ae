#include <gtest/gtest.h>

#include "platform/Text.h"

namespace lumiwand {
namespace {

struct EscapeCase {
  const char* input;
  const char* escaped;
};

class PercentEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(PercentEscapeTest, EscapesEverythingOutsideTheUnreservedSet) {
  EXPECT_EQ(percentEscape(GetParam().input), GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(Table, PercentEscapeTest,
                         ::testing::Values(EscapeCase{"", ""}, EscapeCase{"1.0b1", "1.0b1"},
                                           EscapeCase{"A-Z_a~z.09", "A-Z_a~z.09"},
                                           EscapeCase{"1.0 beta", "1.0%20beta"},
                                           EscapeCase{"a\nb", "a%0Ab"},
                                           EscapeCase{"%&?#=+/:@", "%25%26%3F%23%3D%2B%2F%3A%40"},
                                           EscapeCase{"Caf\xC3\xA9", "Caf%C3%A9"},
                                           EscapeCase{"\x7F\x01", "%7F%01"}));

}  // namespace
}  // namespace lumiwand
