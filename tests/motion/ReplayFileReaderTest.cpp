// Reading a motion file from disk: only regular files, as a stream, within a size and a line
// length limit, with one error line naming the file otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>

#include "motion/ReplayFileReader.h"
#include "tests/support/TempSysfs.h"

namespace lumiwand::testing {
namespace {

// Small limits, so that both sides of each limit fit in a few bytes.
constexpr ReplayLimits kSmall{.maxBytes = 24, .maxLineBytes = 8};

struct LimitCase {
  const char* name;
  std::string text;
  std::size_t readings;  // when error is empty
  std::string error;     // after "PATH"
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class ReplayLimitTest : public ::testing::TestWithParam<LimitCase> {
 protected:
  TempSysfs dir_;
};

TEST_P(ReplayLimitTest, ReadsUpToTheLimitsAndRefusesBeyond) {
  const LimitCase& c = GetParam();
  dir_.write("take.motion", c.text);
  const std::string path = dir_.path("take.motion").string();
  const ReplayFileRead read = readReplayFile(path, kSmall);
  if (c.error.empty()) {
    EXPECT_EQ(read.parse.error, "");
    EXPECT_EQ(read.parse.readings.size(), c.readings);
  } else {
    EXPECT_EQ(read.parse.error, path + c.error);
    EXPECT_TRUE(read.parse.readings.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ReplayLimitTest,
    ::testing::Values(LimitCase{"file_at_the_size_limit", "1 2 3\n4 5 6\n7 8 9\n0 0 0\n", 4, ""},
                      LimitCase{"file_a_byte_over_the_size_limit", "1 2 3\n4 5 6\n7 8 9\n0 0 0\n\n",
                                0, ": larger than 24 bytes, the most a replay reads"},
                      LimitCase{"line_at_the_length_limit", "1 2 3\n-1 -2 -3\n", 2, ""},
                      LimitCase{"line_a_byte_over_the_length_limit", "1 2 3\n-1 -2 -30\n", 0,
                                ":2: line longer than 8 bytes"},
                      LimitCase{"last_line_over_the_limit_without_a_break", "1 2 3\n# a longer", 0,
                                ":2: line longer than 8 bytes"},
                      LimitCase{"last_line_without_a_break", "1 2 3\n4 5 6", 2, ""},
                      // A bad line before the limits are reached is reported as such.
                      LimitCase{
                          "bad_line_first", "x\n-1 -2 -30\n", 0,
                          ":1: expected three integers from -128 to 127 or 'error N', got 'x'"}),
    [](const auto& tested) { return std::string(tested.param.name); });

struct KindCase {
  const char* name;
  std::function<std::string(const TempSysfs&)> make;  // answers the path to read
  std::string error;                                  // after "PATH: "
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class ReplayFileKindTest : public ::testing::TestWithParam<KindCase> {
 protected:
  TempSysfs dir_;
};

// A FIFO without a writer would hold a blocking open for ever, and /dev/zero never ends: both
// must be refused before anything waits or grows.
TEST_P(ReplayFileKindTest, RefusesWhatIsNoRegularFile) {
  const std::string path = GetParam().make(dir_);
  const ReplayFileRead read = readReplayFile(path);
  EXPECT_EQ(read.parse.error, path + ": " + GetParam().error);
  EXPECT_TRUE(read.parse.readings.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReplayFileKindTest,
    ::testing::Values(KindCase{"fifo",
                               [](const TempSysfs& dir) {
                                 dir.fifo("take.motion");
                                 return dir.path("take.motion").string();
                               },
                               "cannot read: not a regular file"},
                      KindCase{"endless_device",
                               [](const TempSysfs&) { return std::string("/dev/zero"); },
                               "cannot read: not a regular file"},
                      // Sparse: as large as it says, without the disk space.
                      KindCase{"over_the_real_size_limit",
                               [](const TempSysfs& dir) {
                                 const auto path = dir.path("huge.motion");
                                 dir.write("huge.motion", "");
                                 std::filesystem::resize_file(path, kMaxReplayBytes + 1);
                                 return path.string();
                               },
                               "larger than 32 MiB, the most a replay reads"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Files under /proc say they are empty and then give text: the limit holds for what arrives.
TEST(ReplayFileReaderTest, SizeLimitHoldsForWhatIsReadNotWhatTheFileSays) {
  const std::string path = "/proc/self/maps";
  const ReplayFileRead read = readReplayFile(path, {.maxBytes = 16, .maxLineBytes = 4096});
  EXPECT_EQ(read.parse.error, path + ": larger than 16 bytes, the most a replay reads");
}

// A read whose choice was replaced stops instead of reading on; nothing it read is kept.
TEST(ReplayFileReaderTest, AReadAskedToStopEndsWithoutReadings) {
  TempSysfs dir;
  dir.write("take.motion", "1 2 3\n4 5 6\n");
  const std::string path = dir.path("take.motion").string();
  std::stop_source stop;
  stop.request_stop();
  const ReplayFileRead read = readReplayFile(path, {}, stop.get_token());
  EXPECT_EQ(read.parse.error, path + ": reading stopped");
  EXPECT_TRUE(read.parse.readings.empty());
  EXPECT_EQ(readReplayFile(path, {}, std::stop_source().get_token()).parse.readings.size(), 2u);
}

TEST(ReplayFileReaderTest, NamesOfOneFileShareItsIdentity) {
  TempSysfs dir;
  dir.write("take.motion", "1 2 3\n");
  dir.write("other.motion", "1 2 3\n");
  std::filesystem::create_hard_link(dir.path("take.motion"), dir.path("hard.motion"));
  std::filesystem::create_symlink(dir.path("take.motion"), dir.path("soft.motion"));
  const FileIdentity take = readReplayFile(dir.path("take.motion").string()).identity;
  EXPECT_EQ(readReplayFile(dir.path("hard.motion").string()).identity, take);
  EXPECT_EQ(readReplayFile(dir.path("soft.motion").string()).identity, take);
  EXPECT_NE(readReplayFile(dir.path("other.motion").string()).identity, take);
}

}  // namespace
}  // namespace lumiwand::testing
