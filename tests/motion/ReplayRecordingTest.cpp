// Recording motion: which files a recording may take, and a file that only ever holds whole
// lines, however the writing ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "motion/MachineClass.h"
#include "motion/SampleRecorder.h"
#include "motion/SensorReader.h"
#include "motion/SensorServices.h"
#include "motion/SensorSetup.h"
#include "tests/motion/FakeSensorServices.h"
#include "tests/support/TempSysfs.h"

namespace lumiwand::testing {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

constexpr const char* kReplayText = "1 2 3\n4 5 6\n";

// A file that cannot be opened gives the same empty string as an empty one, so comparisons are
// worth making against text that is not empty. Binary mode keeps the bytes exact.
std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One path that a recording must turn down. The path comes from a function because the temporary
// folder exists only once the test runs, and some cases first have to create something in it. The
// reason is the tail of the expected message, after the quoted path.
struct RefusedCase {
  const char* name;
  // Prepares the folder and answers the path given to --record; replay.motion exists.
  std::function<std::string(const TempSysfs&)> recordPath;
  const char* reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedRecordingTest : public ::testing::TestWithParam<RefusedCase> {
 protected:
  // Both installs outlast the fixture, so they are cleared here or the next test would start with
  // this one's registry.
  void TearDown() override {
    installSensorRegistry(nullptr);
    installSampleObserver(nullptr);
  }
  TempSysfs dir_;
};

TEST_P(RefusedRecordingTest, RefusesTheStartAndChangesNothing) {
  dir_.write("replay.motion", kReplayText);
  const auto replay = dir_.path("replay.motion");
  // Runs after replay.motion is written, because a hard link needs an existing target, and before
  // the first stat, so that whatever the case creates counts as the state before the start.
  const std::string record = GetParam().recordPath(dir_);
  struct stat before {};
  // stat follows symbolic links, so in the link case the figures are those of the replayed file.
  // Only the missing_folder case finds nothing here.
  const bool existed = ::stat(record.c_str(), &before) == 0;
  auto earlier = std::make_shared<FakeSensorRegistry>();
  installSensorRegistry(earlier);

  SensorOptions options;
  options.replayFile = replay.string();
  options.recordFile = record;
  EXPECT_EQ(installSensorServices(options),
            "cannot record motion to '" + record + "': " + GetParam().reason);

  EXPECT_EQ(contentsOf(replay), kReplayText);
  struct stat after {};
  // A refused start must not leave a new file behind, nor remove one that was there.
  ASSERT_EQ(::stat(record.c_str(), &after) == 0, existed);
  if (existed) {
    EXPECT_EQ(after.st_mode, before.st_mode);
    // An open that truncates before checking would show here: the replayed file would drop from 12
    // bytes to 0.
    EXPECT_EQ(after.st_size, before.st_size);
  }
  std::array<std::int32_t, 3> sample{};
  // This read tells which services are in place. If the earlier fake still is, it notes one
  // lookup; had the replay been swapped in before the refusal, the fake would have seen none.
  getMotion(kMachineClassSmc, kStructSizeSmc, sample.data());
  EXPECT_EQ(earlier->lookedUp.size(), 1u) << "the services in place before stay in place";
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RefusedRecordingTest,
    ::testing::Values(
        RefusedCase{"the_replayed_file",
                    [](const TempSysfs& dir) { return dir.path("replay.motion").string(); },
                    "it is the file being replayed"},
        RefusedCase{"the_replayed_file_by_a_symbolic_link",
                    [](const TempSysfs& dir) {
                      std::filesystem::create_symlink(dir.path("replay.motion"),
                                                      dir.path("link.motion"));
                      return dir.path("link.motion").string();
                    },
                    "it is the file being replayed"},
        RefusedCase{"the_replayed_file_by_a_hard_link",
                    [](const TempSysfs& dir) {
                      // Both names are equal entries for one file, so resolving paths cannot
                      // reveal the match; it takes the identity of the file itself, such as its
                      // device and inode.
                      std::filesystem::create_hard_link(dir.path("replay.motion"),
                                                        dir.path("hard.motion"));
                      return dir.path("hard.motion").string();
                    },
                    "it is the file being replayed"},
        RefusedCase{"the_replayed_file_by_another_spelling",
                    [](const TempSysfs& dir) {
                      // The folder has to exist, since the system walks through sub before it
                      // applies the "..", and the path would otherwise fail as missing.
                      dir.folder("sub");
                      return (dir.path("sub") / ".." / "replay.motion").string();
                    },
                    "it is the file being replayed"},
        // A FIFO's open waits for a reader that may never come.
        RefusedCase{"fifo",
                    [](const TempSysfs& dir) {
                      dir.fifo("take.motion");
                      return dir.path("take.motion").string();
                    },
                    "not a regular file"},
        RefusedCase{"device", [](const TempSysfs&) { return std::string("/dev/null"); },
                    "not a regular file"},
        RefusedCase{"folder",
                    [](const TempSysfs& dir) {
                      dir.folder("takes");
                      return dir.path("takes").string();
                    },
                    "Is a directory"},
        RefusedCase{"missing_folder",
                    [](const TempSysfs& dir) { return dir.path("nowhere/take.motion").string(); },
                    "No such file or directory"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Drives a SampleRecorder directly, with no replay and nothing installed, so the samples, the size
// limit and the messages are under the test's control.
class RecordingTest : public ::testing::Test {
 protected:
  // A failed start marks the test as failed but still returns, possibly with a null pointer, so
  // callers assert on the result before they use it.
  std::unique_ptr<SampleRecorder> start(std::size_t maxBytes = kMaxReplayBytes) {
    std::string error;
    auto recorder = SampleRecorder::start(path_.string(), std::nullopt, error, maxBytes);
    EXPECT_EQ(error, "");
    return recorder;
  }
  // Feeds the same sample count times; answers what the recorder said meanwhile.
  static std::string record(SampleRecorder& recorder, int count) {
    // Written as "1 2 3\n", which is 6 bytes; the size limits in the tests below are worked out
    // from that.
    const std::array<std::int32_t, 3> sample{1, 2, 3};
    CaptureStderr();
    for (int i = 0; i < count; ++i) recorder.onSample(sample.data());
    return GetCapturedStderr();
  }

  // Must stay declared before path_, whose initialiser calls dir_.path().
  TempSysfs dir_;
  std::filesystem::path path_ = dir_.path("take.motion");
};

TEST_F(RecordingTest, EmptiesAFileThatHeldAnEarlierRecording) {
  dir_.write("take.motion", "9 9 9\n9 9 9\n9 9 9\n9 9 9\n");
  auto recorder = start();
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(record(*recorder, 1), "");
  EXPECT_EQ(contentsOf(path_), "1 2 3\n");
}

// A file size limit cuts a write short exactly as a full disk does, without needing one.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // The write past the limit fails with EFBIG instead of ending the test.
    savedSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, because an unprivileged
    // process could not raise it again when the destructor restores the old values.
    const rlimit limited{bytes, saved_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  // Runs at the end of the inner block, so the checks that follow, and what GoogleTest writes, are
  // no longer limited.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, savedSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t savedSignal_{};
};

TEST_F(RecordingTest, WriteCutShortLeavesOnlyWholeLinesAndStopsOnce) {
  const std::string line = "1 2 3\n";
  const std::string message =
      "lumiwand: stopped recording motion to '" + path_.string() + "': File too large\n";
  // The limit holds for the file that captures standard error too: it must take the message.
  const std::size_t wholeLines = message.size() / line.size() + 1;
  auto recorder = start();
  ASSERT_NE(recorder, nullptr);
  std::string said;
  {
    // The line after the whole ones is cut after two bytes.
    const FileSizeLimit limit(wholeLines * line.size() + 2);
    // Three samples beyond the whole lines: the first is cut short, and the other two reach a
    // recorder that has already stopped. With a message of 100 bytes, for example, wholeLines is
    // 17, the limit is 104, and the message still fits below it.
    said = record(*recorder, static_cast<int>(wholeLines) + 3);
  }
  std::string expected;
  for (std::size_t i = 0; i < wholeLines; ++i) expected += line;
  // The two bytes of the cut line that fitted under the limit must be gone again, or a replay
  // would find a broken last line.
  EXPECT_EQ(contentsOf(path_), expected);
  EXPECT_EQ(said, message);
  EXPECT_FALSE(recorder->isRecording());
  // The limit is lifted by now, so a write would succeed; the recorder must stay stopped all the
  // same.
  EXPECT_EQ(record(*recorder, 2), "") << "stopped for good, and said so once";
  EXPECT_EQ(contentsOf(path_), expected);
}

// Three lines take 18 bytes and a fourth would make 24, past the limit of 20, so the fourth sample
// is not written at all and stops the recording. The fifth adds neither a line nor a second
// message.
TEST_F(RecordingTest, StopsBeforePassingWhatAReplayReads) {
  auto recorder = start(20);
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(record(*recorder, 5), "lumiwand: stopped recording motion to '" + path_.string() +
                                      "': it reached 20 bytes, the most a replay reads\n");
  EXPECT_EQ(contentsOf(path_), "1 2 3\n1 2 3\n1 2 3\n");
}

}  // namespace
}  // namespace lumiwand::testing
