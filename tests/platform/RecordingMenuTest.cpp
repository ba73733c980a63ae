// Recording files in the window: where Open Recording… opens and what it lists, the name a
// recording is written to, the status line while a sensor's readings are recorded, "Play again",
// and the host passing a recording started from the menu on to every
// controller that replaces the running one. On the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/QtDesktop.h"
#include "platform/qt/startup/ControllerHost.h"
#include "platform/qt/startup/RecordingMenu.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/SilentDesktopTest.h"
#include "tests/support/StubDelegate.h"
#include "window/MainWindow.h"
#include "window/RecordingDialogs.h"
#include "window/StatusLine.h"

namespace lumiwand::qt {
namespace {

using lumiwand::testing::StubDelegate;
using lumiwand::testing::waitUntil;

const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new lumiwand::testing::QtTestApplication<QApplication>);

TEST(OpenRecordingStart, OpensBesideTheShippedRecordingsAndListsEveryFileToo) {
  QTemporaryDir prefix;
  ASSERT_TRUE(prefix.isValid());
  const QString shipped = prefix.filePath("share/lumiwand/motion");
  ASSERT_TRUE(QDir().mkpath(shipped));
  struct Case {
    const char* name;
    QString shippedRecording;
    QString folder;
  };
  for (const Case& c :
       {Case{"installed", shipped + "/demo.motion", shipped},
        // The folder is what counts: the demo itself may have been removed.
        Case{"demo removed", shipped + "/gone.motion", shipped},
        Case{"no such folder", prefix.filePath("share/none/demo.motion"), QDir::homePath()},
        Case{"none shipped", QString(), QDir::homePath()}}) {
    SCOPED_TRACE(c.name);
    const RecordingDialogStart start = openRecordingStart(c.shippedRecording);
    EXPECT_EQ(start.folder.toStdString(), c.folder.toStdString());
    EXPECT_EQ(start.filters, (QStringList{"Motion recordings (*.motion)", "All files (*)"}));
  }
}

TEST(RecordingSuffix, IsAddedWhereItIsMissing) {
  struct Case {
    const char* given;
    const char* written;
  };
  for (const Case& c :
       {Case{"/home/u/swing", "/home/u/swing.motion"},
        Case{"/home/u/swing.motion", "/home/u/swing.motion"},
        Case{"/home/u/notes.txt", "/home/u/notes.txt.motion"},
        Case{"/home/u/swing.MOTION", "/home/u/swing.MOTION.motion"},
        Case{"/home/u/.motion", "/home/u/.motion"},
        Case{"/home/u/a.motion.d/swing", "/home/u/a.motion.d/swing.motion"}, Case{"", ""}}) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(withRecordingSuffix(c.given).toStdString(), c.written);
  }
}

// Builds a stub per call, with a recording that remembers what it was asked, and remembers the
// options each controller was built with.
struct RecordingFactory {
  std::vector<LaunchOptions> builtWith;
  std::vector<std::string> calls;
  std::string refuse;  // a path the recording refuses
  // The last controller's word that its recording stopped by itself; set it has stopped before
  // the host asks.
  std::function<void()> stopped;
  bool stoppedAlready = false;

  ControllerOrError operator()(Desktop&, const LaunchOptions& options) {
    builtWith.push_back(options);
    ControllerOrError made{std::make_unique<StubDelegate>(), {}};
    made.recording.start = [this](const std::string& path) {
      calls.push_back("start " + path);
      return path == refuse ? "cannot record motion to '" + path + "': Permission denied"
                            : std::string();
    };
    made.recording.stop = [this] { calls.emplace_back("stop"); };
    made.recording.whenStopped = [this](std::function<void()> told) {
      stopped = std::move(told);
      if (stoppedAlready) stopped();
    };
    return made;
  }
};

class HostRecordingTest : public testing::SilentDesktopTest {
 protected:
  std::unique_ptr<ControllerHost> host(LaunchOptions launch) {
    auto* made = &factory;
    auto built = std::make_unique<ControllerHost>(
        [made](Desktop& d, const LaunchOptions& o) { return (*made)(d, o); }, *desktop,
        std::move(launch));
    EXPECT_EQ(built->start(), "");
    return built;
  }

  static std::string replayAndWait(ControllerHost& host, const std::string& file) {
    auto answer = std::make_shared<std::optional<std::string>>();
    host.replay(file, [answer](const std::string& problem) { *answer = problem; });
    EXPECT_TRUE(waitUntil([answer] { return answer->has_value(); }));
    return answer->value_or("(never loaded)");
  }

  RecordingFactory factory;
};

TEST_F(HostRecordingTest, ARecordingFromTheMenuGoesOnThroughEveryChangeOfSourceUntilStopped) {
  auto running = host(LaunchOptions{});
  EXPECT_EQ(running->recordingFile(), "");
  ASSERT_EQ(running->startRecording("/tmp/take.motion"), "");
  EXPECT_EQ(running->recordingFile(), "/tmp/take.motion");
  ASSERT_EQ(replayAndWait(*running, "/rec/a.motion"), "");
  EXPECT_EQ(factory.builtWith.back().recordFile, "/tmp/take.motion");
  EXPECT_EQ(running->startOnSensor("Controller"), "");
  EXPECT_EQ(factory.builtWith.back().recordFile, "/tmp/take.motion");

  running->stopRecording();
  EXPECT_EQ(running->recordingFile(), "");
  ASSERT_EQ(replayAndWait(*running, "/rec/b.motion"), "");
  EXPECT_EQ(factory.builtWith.back().recordFile, "");
  EXPECT_EQ(factory.calls, (std::vector<std::string>{"start /tmp/take.motion", "stop"}));
}

TEST_F(HostRecordingTest, ARecordingStartedWhileAFileLoadsReachesTheControllerItBuilds) {
  auto running = host(LaunchOptions{});
  auto answer = std::make_shared<std::optional<std::string>>();
  running->replay("/rec/a.motion", [answer](const std::string& problem) { *answer = problem; });
  ASSERT_EQ(running->startRecording("/tmp/take.motion"), "");
  ASSERT_TRUE(waitUntil([answer] { return answer->has_value(); }));
  EXPECT_EQ(factory.builtWith.back().replayFile, "/rec/a.motion");
  EXPECT_EQ(factory.builtWith.back().recordFile, "/tmp/take.motion");
}

TEST_F(HostRecordingTest, ARefusedFileLeavesTheRecordingUnderWayAsItWas) {
  LaunchOptions launch;
  launch.recordFile = "/tmp/first.motion";  // --record
  auto running = host(launch);
  EXPECT_EQ(running->recordingFile(), "/tmp/first.motion");
  factory.refuse = "/root/take.motion";
  EXPECT_EQ(running->startRecording("/root/take.motion"),
            "cannot record motion to '/root/take.motion': Permission denied");
  EXPECT_EQ(running->recordingFile(), "/tmp/first.motion");
  ASSERT_EQ(replayAndWait(*running, "/rec/a.motion"), "");
  EXPECT_EQ(factory.builtWith.back().recordFile, "/tmp/first.motion");

  // --record's recording stops from the menu like any other.
  running->stopRecording();
  EXPECT_EQ(factory.calls, (std::vector<std::string>{"start /root/take.motion", "stop"}));
  EXPECT_EQ(running->recordingFile(), "");
}

TEST_F(HostRecordingTest, ARecordingThatStopsByItselfGivesTheMenuBackItsStartAndGoesNoFurther) {
  LaunchOptions launch;
  launch.recordFile = "/tmp/first.motion";  // --record
  auto running = host(launch);
  QWidget window;
  QAction action(&window);
  const RecordingMenu menu(action, window, *running);
  EXPECT_EQ(action.text().toStdString(), "Stop &Recording");

  ASSERT_TRUE(factory.stopped);
  factory.stopped();  // the disk is full
  EXPECT_EQ(running->recordingFile(), "");
  EXPECT_EQ(action.text().toStdString(), "&Record Motion\u2026");
  ASSERT_EQ(replayAndWait(*running, "/rec/a.motion"), "");
  EXPECT_EQ(factory.builtWith.back().recordFile, "") << "the next run starts no recording";
  EXPECT_EQ(factory.calls, std::vector<std::string>{}) << "nothing is left to stop";

  // A recording that stopped as the new run started (it became the file replayed) is told
  // at once.
  ASSERT_EQ(running->startRecording("/tmp/take.motion"), "");
  EXPECT_EQ(running->recordingFile(), "/tmp/take.motion");
  factory.stoppedAlready = true;
  ASSERT_EQ(replayAndWait(*running, "/tmp/take.motion"), "");
  EXPECT_EQ(running->recordingFile(), "");
  EXPECT_EQ(action.text().toStdString(), "&Record Motion\u2026");
}

// Start-up ends the host before the window that owns the menu; a menu closed first must not be
// reached by a recording that stops later. Either way round, nothing touches what is gone (the
// sanitizer run sees a touch).
TEST_F(HostRecordingTest, TheMenuAndTheHostMayEachGoFirst) {
  LaunchOptions launch;
  launch.recordFile = "/tmp/first.motion";
  QWidget window;
  QAction action(&window);
  {
    auto running = host(launch);
    auto menu = std::make_unique<RecordingMenu>(action, window, *running);
    running.reset();
  }
  {
    auto running = host(launch);
    { const RecordingMenu menu(action, window, *running); }
    ASSERT_TRUE(factory.stopped);
    factory.stopped();
    EXPECT_EQ(running->recordingFile(), "");
  }
}

TEST(RecordingStatus, TheSensorInUseAndTheFileItsReadingsGoToAreSaidTogether) {
  StatusLine line;
  line.setNotice(Notice::kSensor, "Using Wireless Controller Motion Sensors");
  EXPECT_EQ(line.text(), "Using Wireless Controller Motion Sensors");
  line.setNotice(Notice::kSource, "Recording to /tmp/take.motion");
  EXPECT_EQ(line.text(),
            "Using Wireless Controller Motion Sensors — Recording to /tmp/take.motion");
  // A more urgent topic than the sensor's is said alone.
  line.setNotice(Notice::kSensor, "");
  line.setNotice(Notice::kSound, "Sound is off");
  EXPECT_EQ(line.text(), "Sound is off");
}

TEST_F(HostRecordingTest, PlayAgainAsksForTheFileThatEndedAndGoesWithTheNextRun) {
  MainWindow window(desktop->preferences());
  std::vector<std::string> asked;
  window.onReplayRequested(
      [&asked](const std::string& file, const MainWindow::ReplayDone&) { asked.push_back(file); });
  // Said before the window came: shown once it does.
  desktop->offerReplayAgain("/rec/\xff odd.motion");
  desktop->attachView(&window);
  auto* again = window.window()
                    .findChild<StatusLine*>("statusLine")
                    ->findChild<QPushButton*>("playAgainButton");
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->isHidden());
  again->click();
  EXPECT_EQ(asked, (std::vector<std::string>{"/rec/\xff odd.motion"}));
  desktop->offerReplayAgain({});
  EXPECT_TRUE(again->isHidden());
  desktop->attachView(nullptr);
}

}  // namespace
}  // namespace lumiwand::qt
