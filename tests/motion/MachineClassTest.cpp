/*
 * Pins how a model name becomes a class and a structure size, and how both class and name reach
 * the log line. The table runs each name through classifyMachine; the last test feeds its macType
 * on into specsLogLine.
 */
#include <gtest/gtest.h>

#include "motion/MachineClass.h"

namespace lumiwand::testing {
namespace {

// Rows fill these fields by position, so swapping the two integers would still compile.
struct ClassCase {
  const char* modelName;
  std::int32_t macType;
  std::int32_t structSize;
};

class ClassifyMachineTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ClassifyMachineTest, FirstMatchingSearchDecides) {
  const auto& c = GetParam();
  const MachineSpec spec = classifyMachine(c.modelName);
  // Failures print the model name because the generated test names carry only an index.
  EXPECT_EQ(spec.macType, c.macType) << c.modelName;
  EXPECT_EQ(spec.structSize, c.structSize) << c.modelName;
}

// Only the rows with class 3 prove that full names beat the prefix: "PowerBook5,6" gives 1 and 57,
// just as plain "PowerBook" does.
INSTANTIATE_TEST_SUITE_P(ModelNames, ClassifyMachineTest,
                         ::testing::Values(
                             // The full names win over the prefix that they both contain.
                             ClassCase{"PowerBook5,6", 1, 57}, ClassCase{"PowerBook5,7", 1, 57},
                             ClassCase{"PowerBook5,8", 3, 57}, ClassCase{"PowerBook5,9", 3, 57},
                             ClassCase{"PowerBook6,8", 1, 57}, ClassCase{"PowerBook", 1, 57},
                             ClassCase{"MacBook1,1", 4, 37}, ClassCase{"MacBookPro2,2", 4, 37},
                             ClassCase{"MacBookPro5,4", 4, 37},
                             // "MacBook" is searched before any PowerBook text.
                             ClassCase{"MacBook PowerBook5,8", 4, 37}, ClassCase{"iMac4,1", 4, 37},
                             ClassCase{"", 4, 37},
                             // The searches are case-sensitive.
                             ClassCase{"powerbook5,8", 4, 37}, ClassCase{"macbook1,1", 4, 37},
                             ClassCase{"ThinkPad X220", 4, 37}));

TEST(SpecsLogLineTest, ClassCommaBlankThenTheModelName) {
  EXPECT_EQ(specsLogLine(3, "PowerBook5,8"), "Specs: 3, PowerBook5,8");
  EXPECT_EQ(specsLogLine(4, ""), "Specs: 4, ");
}

TEST(SpecsLogLineTest, FormatCharactersInTheModelNameStayLiteral) {
  // Used as a printf format, %s and %n would read missing arguments and %% would shrink to one
  // sign.
  const std::string model = "Book%s%n%@%i%%";
  const MachineSpec spec = classifyMachine(model);
  // "Book" alone matches no search, hence the fallback class 4.
  EXPECT_EQ(specsLogLine(spec.macType, model), "Specs: 4, Book%s%n%@%i%%");
}

}  // namespace
}  // namespace lumiwand::testing
