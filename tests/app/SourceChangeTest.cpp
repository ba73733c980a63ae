// A recording chosen in the window replaces the controller through the real factory, as the
// window's host does: the run's recording goes on in its file, and the new run starts with the
// status line of a first start.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Lumiwand.h"
#include "motion/ReplayFile.h"
#include "motion/SensorServices.h"
#include "tests/fakes/FakeDesktop.h"
#include "tests/support/TempSysfs.h"

namespace lumiwand::testing {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

constexpr std::chrono::milliseconds kTick{100};

std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SourceChange : public ::testing::Test {
 protected:
  void SetUp() override {
    Lumiwand::resetProcessStateForTesting();
    desktop.flashKeyboard = false;  // no light of this machine is touched
    dir.write("first.motion", "1 2 3\n4 5 6\n7 8 9\n");
    dir.write("second.motion", "10 11 12\n13 14 15\n");
    dir.write("broken.motion", "1 2 3\nnot a reading\n");
  }
  void TearDown() override {
    controller.reset();
    installSensorRegistry(nullptr);
    installSampleObserver(nullptr);
    Lumiwand::resetProcessStateForTesting();
  }

  // Builds through the factory and hands over the outlets, as the window's host does: the new
  // controller stands before the old one goes. Answers the factory's error.
  std::string replay(const std::string& name) {
    LaunchOptions options;
    options.replayFile = dir.path(name).string();
    options.recordFile = recordFile;
    ControllerOrError made = makeLumiwand(desktop, options);
    if (!made.controller) return made.error;
    controller = std::move(made.controller);
    recording = std::move(made.recording);
    controller->setOutlets(desktop.outlets());
    controller->awakeFromNib();
    return {};
  }
  void ticks(int count) {
    for (int i = 0; i < count; ++i) desktop.fireTimers(kTick);
  }

  TempSysfs dir;
  std::filesystem::path take = dir.path("take.motion");
  // What the run records to, as the host passes it on: --record's file, or the menu's.
  std::string recordFile = take.string();
  FakeDesktop desktop;
  std::unique_ptr<ApplicationDelegate> controller;
  MotionRecording recording;
};

TEST_F(SourceChange, TheRecordingGoesOnInItsFileAfterALineNamingTheNewSource) {
  ASSERT_EQ(replay("first.motion"), "");
  ticks(3);
  ASSERT_EQ(contentsOf(take), "1 2 3\n4 5 6\n7 8 9\n");

  // A file that cannot be played changes nothing, the recording included.
  EXPECT_NE(replay("broken.motion"), "");
  EXPECT_EQ(contentsOf(take), "1 2 3\n4 5 6\n7 8 9\n");

  ASSERT_EQ(replay("second.motion"), "");
  const std::string switched =
      "1 2 3\n4 5 6\n7 8 9\n# source: replay of " + dir.path("second.motion").string() + "\n";
  EXPECT_EQ(contentsOf(take), switched) << "what the run recorded stays";
  EXPECT_EQ(desktop.notice(Notice::kSource),
            "Replaying second.motion; recording to " + take.string());
  ticks(2);
  EXPECT_EQ(contentsOf(take), switched + "10 11 12\n13 14 15\n");

  // The whole take replays: the comment is skipped, every reading is there in order.
  const ReplayParse parsed = parseReplayText(contentsOf(take), take.string());
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.readings.size(), 5u);
}

TEST_F(SourceChange, ReplayingTheFileBeingRecordedStopsTheRecordingAndKeepsIt) {
  ASSERT_EQ(replay("first.motion"), "");
  ticks(2);
  const std::string recorded = "1 2 3\n4 5 6\n";
  ASSERT_EQ(contentsOf(take), recorded);

  CaptureStderr();
  ASSERT_EQ(replay("take.motion"), "") << "the user may listen to what was just recorded";
  const std::string said = GetCapturedStderr();
  EXPECT_NE(said.find("stopped recording motion to '" + take.string() +
                      "': it is now the file being replayed"),
            std::string::npos)
      << said;
  EXPECT_EQ(desktop.notice(Notice::kSource),
            "Replaying take.motion; recording stopped, kept in " + take.string());
  ticks(3);
  EXPECT_EQ(contentsOf(take), recorded) << "its own readings are not recorded onto it";

  // A stopped recording stays stopped, and its file stays whole, through later changes.
  ASSERT_EQ(replay("second.motion"), "");
  EXPECT_EQ(desktop.notice(Notice::kSource),
            "Replaying second.motion; recording stopped, kept in " + take.string());
  ticks(2);
  EXPECT_EQ(contentsOf(take), recorded);
}

TEST_F(SourceChange, TheNewRunStartsWithTheStatusLineOfAFirstStart) {
  dir.write("missing.motion", "error -2\n");
  ASSERT_EQ(replay("missing.motion"), "");
  ticks(1);
  ASSERT_NE(desktop.notice(Notice::kSensor), "");
  ASSERT_TRUE(desktop.demoOffered);
  desktop.showNotice(Notice::kReport, "The report could not be handed to a mail program");
  desktop.showNotice(Notice::kUpdate, "Checking for updates\u2026");

  ASSERT_EQ(replay("first.motion"), "");
  // Before the new run's first reading, nothing of the last run is said.
  for (const Notice topic : {Notice::kSensor, Notice::kReport, Notice::kUpdate}) {
    EXPECT_EQ(desktop.notice(topic), "") << static_cast<int>(topic);
  }
  EXPECT_FALSE(desktop.demoOffered);
}

TEST_F(SourceChange, AReplayThatEndsOffersToPlayItAgainAndTheNewRunWithdrawsIt) {
  recordFile.clear();
  ASSERT_EQ(replay("first.motion"), "");
  ticks(2);
  EXPECT_EQ(desktop.notice(Notice::kSource), "Replaying first.motion");
  EXPECT_EQ(desktop.replayAgainOffered, "");
  ticks(1);
  EXPECT_EQ(desktop.notice(Notice::kSource), "Replay finished");
  EXPECT_EQ(desktop.replayAgainOffered, dir.path("first.motion").string());

  // Played again, it is a new run from the first reading.
  ASSERT_EQ(replay("first.motion"), "");
  EXPECT_EQ(desktop.replayAgainOffered, "");
  EXPECT_EQ(desktop.notice(Notice::kSource), "Replaying first.motion");
  ticks(3);
  EXPECT_EQ(desktop.notice(Notice::kSource), "Replay finished");
}

TEST_F(SourceChange, TheMenuRecordsWhileTheRunGoesOnAndStoppingKeepsTheFile) {
  recordFile.clear();
  ASSERT_EQ(replay("first.motion"), "");
  ticks(1);
  ASSERT_TRUE(recording.start);
  ASSERT_EQ(recording.start(take.string()), "");
  EXPECT_EQ(desktop.notice(Notice::kSource),
            "Replaying first.motion; recording to " + take.string());
  ticks(2);
  EXPECT_EQ(contentsOf(take), "4 5 6\n7 8 9\n") << "recorded from the next reading on";
  EXPECT_EQ(desktop.notice(Notice::kSource), "Replay finished; recording to " + take.string());

  // The host passes the file on: a change of source goes on in it.
  recordFile = take.string();
  ASSERT_EQ(replay("second.motion"), "");
  ticks(1);
  const std::string carried =
      "4 5 6\n7 8 9\n# source: replay of " + dir.path("second.motion").string() + "\n10 11 12\n";
  EXPECT_EQ(contentsOf(take), carried);

  recording.stop();
  EXPECT_EQ(desktop.notice(Notice::kSource),
            "Replaying second.motion; recording stopped, kept in " + take.string());
  ticks(2);
  EXPECT_EQ(contentsOf(take), carried) << "nothing more is written, nothing is lost";
  const ReplayParse parsed = parseReplayText(contentsOf(take), take.string());
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.readings.size(), 3u);
}

// A file that can take no more, as on a full disk: the file-size limit refuses every write past
// `bytes` (EFBIG, the signal ignored as the program ignores it), until it goes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, previousSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
  void (*previousSignal_)(int) = SIG_DFL;
};

TEST_F(SourceChange, ARecordingThatStopsByItselfIsSaidAndTheMenuIsTold) {
  recordFile.clear();
  dir.write("long.motion", "1 2 3\n4 5 6\n7 8 9\n10 11 12\n13 14 15\n");
  ASSERT_EQ(replay("long.motion"), "");
  int stopped = 0;
  recording.whenStopped([&stopped] { ++stopped; });
  ASSERT_EQ(recording.start(take.string()), "");
  ticks(1);
  ASSERT_EQ(contentsOf(take), "1 2 3\n");
  EXPECT_EQ(stopped, 0) << "a recording that writes is not said to stop";

  // The recorder's own line goes to standard error, which the limit would cut as well.
  CaptureStderr();
  {
    const FileSizeLimit full(contentsOf(take).size() + 3);
    ticks(1);
  }
  GetCapturedStderr();
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(desktop.notice(Notice::kSource),
            "Replaying long.motion; recording stopped, kept in " + take.string());
  EXPECT_EQ(contentsOf(take), "1 2 3\n") << "no line is left cut short";

  ticks(2);
  EXPECT_EQ(stopped, 1) << "said once";
  EXPECT_EQ(contentsOf(take), "1 2 3\n");

  // A new recording from the menu is a recording like the first, and stops quietly when asked.
  ASSERT_EQ(recording.start(take.string()), "");
  EXPECT_EQ(desktop.notice(Notice::kSource),
            "Replaying long.motion; recording to " + take.string());
  ticks(1);
  recording.stop();
  ticks(1);
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(contentsOf(take), "13 14 15\n");
}

TEST_F(SourceChange, ARecordingThatStoppedAsTheNewRunStartedIsToldAtOnce) {
  ASSERT_EQ(replay("first.motion"), "");
  ticks(1);
  CaptureStderr();
  ASSERT_EQ(replay("take.motion"), "");
  GetCapturedStderr();
  int stopped = 0;
  recording.whenStopped([&stopped] { ++stopped; });
  EXPECT_EQ(stopped, 1) << "the menu must not go on offering to stop it";
}

TEST_F(SourceChange, AFileTheMenuCannotRecordToIsRefusedAndChangesNothing) {
  recordFile.clear();
  dir.write("folder/kept.motion", "1 1 1\n");
  struct Case {
    const char* name;
    std::string path;
    std::string reason;
  };
  for (const Case& c : {Case{"a folder", dir.path("folder").string(), "Is a directory"},
                        Case{"the file being replayed", dir.path("first.motion").string(),
                             "it is the file being replayed"},
                        Case{"a missing folder", dir.path("nowhere/take.motion").string(),
                             "No such file or directory"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(replay("first.motion"), "");
    EXPECT_EQ(recording.start(c.path), "cannot record motion to '" + c.path + "': " + c.reason);
    EXPECT_EQ(desktop.notice(Notice::kSource), "Replaying first.motion");
    ticks(3);
  }
  EXPECT_EQ(contentsOf(dir.path("first.motion")), "1 2 3\n4 5 6\n7 8 9\n");
  EXPECT_EQ(contentsOf(dir.path("folder/kept.motion")), "1 1 1\n");
}

}  // namespace
}  // namespace lumiwand::testing
