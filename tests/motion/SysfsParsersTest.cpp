/*
 * Pins down which sysfs texts the parsers accept, and how accelerations become SMC-style records.
 * A parser answers with a value only if the whole text fits its format; one wrong part gives
 * nullopt, not a partial result. The scaling test covers rounding, the limits of a signed byte and
 * the middle value, which carries the sign of the first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "motion/linux/AxisScaling.h"
#include "platform/SysfsParsers.h"

namespace lumiwand::linux_sensors {
namespace {

using sysfs::Matrix3;
using sysfs::parseDecimal;
using sysfs::parseInteger;
using sysfs::parseMountMatrix;
using sysfs::parseParenthesisedIntegers;
using sysfs::parseSpacedIntegers;
using Ints = std::vector<std::int64_t>;

TEST(SysfsParsersTest, Integers) {
  EXPECT_EQ(parseInteger("42\n"), 42);
  EXPECT_EQ(parseInteger("  -512 "), -512);
  EXPECT_EQ(parseInteger("+7"), 7);
  // The magnitude of the lowest value is one more than INT64_MAX, so code that reads the digits
  // first and negates afterwards would overflow on it.
  EXPECT_EQ(parseInteger("-9223372036854775808"), INT64_MIN);
  for (const char* bad :
       {"", "\n", "+", "-", "+-1", "--1", "1.0", "0x10", "12a", "1 2", "99999999999999999999"}) {
    EXPECT_EQ(parseInteger(bad), std::nullopt) << bad;
  }
}

TEST(SysfsParsersTest, Decimals) {
  EXPECT_DOUBLE_EQ(*parseDecimal("0.009576806\n"), 0.009576806);
  EXPECT_DOUBLE_EQ(*parseDecimal("-3"), -3.0);
  EXPECT_DOUBLE_EQ(*parseDecimal("+.5"), 0.5);
  // The C library's strtod would accept 1e3, inf and nan, so a parser built on it has to turn
  // these away itself.
  for (const char* bad : {"", "abc", "1e3", "inf", "nan", "-inf", "1.2.3", "0,5", "+-1"}) {
    EXPECT_EQ(parseDecimal(bad), std::nullopt) << bad;
  }
}

TEST(SysfsParsersTest, SpacedIntegers) {
  // The second argument is the exact count wanted; two or four numbers are refused as firmly as
  // letters.
  EXPECT_EQ(parseSpacedIntegers("12 -5 100\n", 3), (Ints{12, -5, 100}));
  EXPECT_EQ(parseSpacedIntegers("\t1\t 2  3", 3), (Ints{1, 2, 3}));
  for (const char* bad : {"", "1 2", "1 2 3 4", "1,2,3", "a b c"}) {
    EXPECT_EQ(parseSpacedIntegers(bad, 3), std::nullopt) << bad;
  }
}

TEST(SysfsParsersTest, ParenthesisedIntegers) {
  // Blanks inside the brackets and a line end after them are allowed, but an empty place between
  // commas is not.
  EXPECT_EQ(parseParenthesisedIntegers("(1,-2,3)\n", 3), (Ints{1, -2, 3}));
  EXPECT_EQ(parseParenthesisedIntegers("( 1, 2 )", 2), (Ints{1, 2}));
  for (const char* bad : {"", "()", "(", ")", "(1,2)", "(1,2,3,4)", "1,2,3", "(1,,3)", "(1,2,3",
                          "(1;2;3)", "((1,2,3))"}) {
    EXPECT_EQ(parseParenthesisedIntegers(bad, 3), std::nullopt) << bad;
  }
}

TEST(SysfsParsersTest, MountMatrix) {
  const auto matrix = parseMountMatrix("0, 1, 0; -1, 0, 0; 0, 0, 1\n");
  ASSERT_TRUE(matrix);
  // Semicolons separate the rows and commas the values within a row, so the first index picks the
  // row.
  EXPECT_EQ(*matrix, (Matrix3{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}));
  EXPECT_EQ((*parseMountMatrix("0.5,0,0;0,0.5,0;0,0,-1"))[0][0], 0.5);
  for (const char* bad : {"", "1, 0; 0, 1", "1,0,0;0,1,0", "1,0,0;0,1,0;0,0,1;0,0,0",
                          "1,0,0;0,1,0;0,0,x", "1,0,0,0;0,1,0;0,0,1", "1 0 0; 0 1 0; 0 0 1"}) {
    EXPECT_EQ(parseMountMatrix(bad), std::nullopt) << bad;
  }
}

TEST(AxisScalingTest, SmcRecordRoundsSaturatesAndCarriesTheSignOfX) {
  EXPECT_EQ(smcRecordFromG(1.0, -1.0), (SensorRecord{103, 0, -103}));
  EXPECT_EQ(smcRecordFromG(-0.001, 0.0), (SensorRecord{0, 0, 0}));  // rounds to 0: no sign
  // One g is 103 counts, so -0.01 g is -1.03 and rounds to -1. The sign value follows the rounded
  // number, which is why -0.001 g above gets none.
  EXPECT_EQ(smcRecordFromG(-0.01, 0.0), (SensorRecord{-1, -1, 0}));
  EXPECT_EQ(smcRecordFromCounts(127.4, -128.4), (SensorRecord{127, 0, -128}));
  // Values this large have to be limited while still floating point, since converting an
  // out-of-range double to an integer is undefined in C++.
  EXPECT_EQ(smcRecordFromCounts(1e300, -1e300), (SensorRecord{127, 0, -128}));
  EXPECT_EQ(smcRecordFromCounts(-HUGE_VAL, HUGE_VAL), (SensorRecord{-128, -1, 127}));
  // NaN compares false with both limits, so limiting alone would not catch it; it has to become 0
  // separately, and the other axis keeps its value.
  EXPECT_EQ(smcRecordFromCounts(NAN, 5), (SensorRecord{0, 0, 5}));
}

}  // namespace
}  // namespace lumiwand::linux_sensors
