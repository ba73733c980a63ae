#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "BuildInfo.h"
#include "motion/ReplayFile.h"
#include "motion/SensorReader.h"

namespace lumiwand::testing {
namespace {

constexpr std::size_t kReadingsPerMinute = 600;  // 10 Hz

class ShippedMotionFileTest : public ::testing::TestWithParam<const char*> {};

// The files ship with the app: they must replay, and hold what an SMC-class sensor reads,
// where the second value is always the sign byte of the first.
TEST_P(ShippedMotionFileTest, ReplaysAsAnSmcRecording) {
  const std::string path = std::string(build::kSourceDir) + "/resources/motion/" + GetParam();
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  const ReplayParse parse = parseReplayText(text.str(), GetParam());
  ASSERT_EQ(parse.error, "");
  EXPECT_GE(parse.readings.size(), kReadingsPerMinute);
  for (const ReplayReading& reading : parse.readings) {
    ASSERT_EQ(reading.status, kMotionOk);
    ASSERT_EQ(reading.sample[1], reading.sample[0] < 0 ? -1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedMotionFileTest,
                         ::testing::Values("demo.motion", "rest.motion"));

}  // namespace
}  // namespace lumiwand::testing
