#include <gtest/gtest.h>

#include <ostream>

#include "update/VersionCompare.h"

namespace lumiwand {
namespace {

struct CompareCase {
  const char* own;
  const char* latest;
  int expected;  // -1 own older, 0 same, 1 own newer
};

// Names each case in test listings by its two texts.
void PrintTo(const CompareCase& c, std::ostream* os) {
  *os << '"' << c.own << "\" vs \"" << c.latest << '"';
}

class VersionCompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(VersionCompareTest, OrdersOwnAgainstLatest) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(compareVersions(c.own, c.latest), c.expected) << c.own << " vs " << c.latest;
  // The order is antisymmetric: swapping the sides flips the answer.
  EXPECT_EQ(compareVersions(c.latest, c.own), -c.expected) << c.latest << " vs " << c.own;
}

INSTANTIATE_TEST_SUITE_P(Table, VersionCompareTest,
                         ::testing::Values(
                             // Case never matters.
                             CompareCase{"1.0B1", "1.0b1", 0}, CompareCase{"1.0RC", "1.0rc", 0},
                             // Runs of digits are numbers.
                             CompareCase{"1.10", "1.9", 1}, CompareCase{"1.9", "1.10", -1},
                             CompareCase{"2.0", "1.5", 1}, CompareCase{"1.0", "1.0", 0},
                             CompareCase{"1.0b2", "1.0b10", -1}, CompareCase{"10", "9", 1},
                             CompareCase{"99999999999999999999999", "99999999999999999999998", 1},
                             // Leading zeros do not change a value.
                             CompareCase{"1.02", "1.2", 0}, CompareCase{"1.010", "1.9", 1},
                             CompareCase{"007", "7", 0}, CompareCase{"1.00", "1.0", 0},
                             // Letters and punctuation compare one by one, case-blind.
                             CompareCase{"1.0a", "1.0b", -1}, CompareCase{"1.0B", "1.0a", 1},
                             CompareCase{"1.0.1", "1.0a", -1}, CompareCase{"1.0-1", "1.0.1", -1},
                             CompareCase{"1.x", "1.5", 1},
                             // The beginning of another text orders first.
                             CompareCase{"1.0", "1.0.1", -1}, CompareCase{"1.0", "1.0b1", -1},
                             CompareCase{"1", "1.0", -1},
                             // Empty texts.
                             CompareCase{"", "", 0}, CompareCase{"", "1.0", -1},
                             CompareCase{"1.0", "", 1}));

}  // namespace
}  // namespace lumiwand
