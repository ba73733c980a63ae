// A recording through the real factory: read once, whether at the start or ahead of the
// window's thread, and at the size limit within twice its size in memory (in a process of its
// own, so that the peak is the load's): each reading kept in three bytes, with the room taken
// from the file's size up front.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "app/Lumiwand.h"
#include "app/SourceNotice.h"
#include "motion/ReplayFileReader.h"
#include "motion/SensorServices.h"
#include "tests/fakes/FakeDesktop.h"

namespace lumiwand::testing {
namespace {

constexpr std::string_view kShortestReading = "0 0 0\n";
constexpr std::size_t kWriteChunkBytes = std::size_t{64} * 1024;
constexpr std::size_t kBytesPerKib = 1024;
constexpr std::chrono::milliseconds kTick{100};
constexpr int kTicksPastTheEnd = 5;
// The bound: what loading adds to the process's peak, against the file's size.
constexpr std::size_t kMostPeakPerFileByte = 2;

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS"), or nothing.
std::optional<std::size_t> statusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  const std::regex line("^" + field + ":\\s+(\\d+) kB$");
  std::string text;
  while (std::getline(status, text)) {
    std::smatch match;
    if (std::regex_match(text, match, line)) return std::stoul(match[1]) * kBytesPerKib;
  }
  return std::nullopt;
}

// Sets the peak back to what the process holds now, so that what came before (this binary's
// start, gtest) does not count. False where the kernel does not allow it.
bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// The largest file of the shortest readings the size limit allows, written a chunk at a time so
// that writing it does not raise the peak.
std::size_t writeShortestReadings(const std::filesystem::path& path) {
  std::string chunk;
  while (chunk.size() + kShortestReading.size() <= kWriteChunkBytes) chunk += kShortestReading;
  std::ofstream out(path, std::ios::binary);
  std::size_t written = 0;
  while (written + chunk.size() <= kMaxReplayBytes) {
    out << chunk;
    written += chunk.size();
  }
  while (written + kShortestReading.size() <= kMaxReplayBytes) {
    out << kShortestReading;
    written += kShortestReading.size();
  }
  return written;
}

class ReplayMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { Lumiwand::resetProcessStateForTesting(); }
  void TearDown() override {
    installSensorRegistry(nullptr);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_ = std::filesystem::temp_directory_path() /
                               ("lumiwand-replay-memory-" + std::to_string(::getpid()));
};

TEST_F(ReplayMemoryTest, ARecordingAtTheSizeLimitPeaksUnderTwiceItsSize) {
  std::filesystem::create_directories(dir_);
  const std::filesystem::path file = dir_ / "long.motion";
  const std::size_t fileBytes = writeShortestReadings(file);
  ASSERT_GT(fileBytes, kMaxReplayBytes - kShortestReading.size());

  FakeDesktop desktop;
  LaunchOptions options;
  options.replayFile = file.string();
  if (!resetPeak()) std::fprintf(stderr, "cannot reset the peak; it counts from the start\n");
  const std::optional<std::size_t> before = statusBytes("VmRSS");
  ASSERT_TRUE(before.has_value());

  ControllerOrError made = makeLumiwand(desktop, options);
  const std::optional<std::size_t> peak = statusBytes("VmHWM");
  ASSERT_TRUE(peak.has_value());
  ASSERT_NE(made.controller, nullptr) << made.error;

  const std::size_t added = *peak > *before ? *peak - *before : 0;
  EXPECT_LT(added, kMostPeakPerFileByte * fileBytes)
      << "loading a " << fileBytes << "-byte recording raised the peak by " << added << " bytes";
  made.controller.reset();
}

// What the window's thread builds comes from the one read made ahead: the file may change or go
// in between, and the end of the replay is told from the readings that were read.
TEST_F(ReplayMemoryTest, TheFactoryBuildsFromTheReadMadeAhead) {
  std::filesystem::create_directories(dir_);
  const std::filesystem::path file = dir_ / "take.motion";
  std::ofstream(file) << "1 2 3\n4 5 6\n7 8 9\n";
  LaunchOptions options;
  options.replayFile = file.string();
  const ControllerFactory build = prepareLumiwand(options);

  std::ofstream(file) << "1 2\n";  // a read now would refuse it
  FakeDesktop desktop;
  ControllerOrError made = build(desktop, options);
  ASSERT_NE(made.controller, nullptr) << made.error;
  made.controller->setOutlets(desktop.outlets());
  made.controller->awakeFromNib();
  EXPECT_EQ(desktop.notice(Notice::kSource), "Replaying take.motion");
  for (int tick = 0; tick < kTicksPastTheEnd; ++tick) desktop.fireTimers(kTick);
  EXPECT_EQ(desktop.notice(Notice::kSource), kReplayEndedNotice);
  EXPECT_EQ(desktop.replayAgainOffered, file.string());
  made.controller.reset();
}

}  // namespace
}  // namespace lumiwand::testing
