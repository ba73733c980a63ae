/*
 * Checks that queryAddress appends the version percent-escaped and leaves the base address
 * untouched. A table covers plain, reserved, control, non-ASCII and empty versions, and a separate
 * test covers the base.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "update/QueryAddress.h"

namespace lumiwand {
namespace {

constexpr const char* kBase = "https://lumiwand.example/apps/version.php?current=";

struct QueryCase {
  const char* version;
  const char* expected;
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << '"' << c.version << '"'; }

class QueryAddressTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryAddressTest, AppendsTheVersionEscaped) {
  EXPECT_EQ(queryAddress(kBase, GetParam().version), std::string(kBase) + GetParam().expected);
}

// Escaping works byte by byte, so an é, two bytes in UTF-8, becomes %C3%A9. Letters, digits and
// dots pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, QueryAddressTest,
    ::testing::Values(QueryCase{"1.0b1", "1.0b1"}, QueryCase{"1.0 beta", "1.0%20beta"},
                      // Characters that would add a query key, end the query or fake an escape.
                      QueryCase{"1&admin=1", "1%26admin%3D1"}, QueryCase{"1#frag", "1%23frag"},
                      QueryCase{"1?x", "1%3Fx"}, QueryCase{"100%", "100%25"},
                      QueryCase{"1+2/3", "1%2B2%2F3"}, QueryCase{"1\n2", "1%0A2"},
                      QueryCase{"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"}, QueryCase{"", ""}));

// The base already holds an escape; escaping the whole address instead of the version alone would
// turn %20 into %2520.
TEST(QueryAddress, KeepsTheBaseAsGiven) {
  EXPECT_EQ(queryAddress("http://h.example/v?a=%20&current=", "2"),
            "http://h.example/v?a=%20&current=2");
}

}  // namespace
}  // namespace lumiwand
