// Short sounds live in the server's sample cache, and the player keeps no copy once the server
// has one: when the server is lost or restarted, the player reads the files again and uploads
// them anew. These tests restart the real test server under a running player and listen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sound/SoundPlayer.h"
#include "tests/sound/SinkRecorder.h"
#include "tests/sound/TestSoundServer.h"
#include "tests/sound/TestTone.h"
#include "tools/soundgen/Signal.h"
#include "tools/soundgen/Wav.h"

namespace lumiwand::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Listened to once a sound is played; the player tries the server again every 2 s.
constexpr auto kListen = 1500ms;
constexpr double kToneSeconds = 0.5;
// A quit waits a bounded time for the server and for a file being read; well past both, it hung.
constexpr auto kQuitDeadline = 5s;

class SoundPlayerAcrossServerRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* sink = std::getenv("LUMIWAND_TEST_SINK");
    if (sink == nullptr || std::getenv("XDG_RUNTIME_DIR") == nullptr) {
      GTEST_SKIP() << "No test sound server: LUMIWAND_TEST_SINK and XDG_RUNTIME_DIR are not set "
                      "(scripts/test starts one)";
    }
    sink_ = sink;
    setenv("PULSE_SINK", sink, 1);
    dir_ = fs::temp_directory_path() / ("lumiwand-restart-test-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    startRecorder();
  }

  void TearDown() override {
    EXPECT_TRUE(quitsPromptly());
    recorder_.reset();
    // Whatever happened, the suites after this one get their server back.
    if (!sink_.empty()) {
      EXPECT_TRUE(startTestSoundServer(sink_));
    }
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  void startRecorder() {
    recorder_.reset();
    recorder_ = std::make_unique<SinkRecorder>(
        sink_, dir_ / ("recording-" + std::to_string(++recordings_) + ".raw"));
    ASSERT_TRUE(recorder_->running()) << "parec could not start";
    ASSERT_TRUE(recorder_->waitForFrames(framesFor(kRecorderWarmUp), kSoundDeadline))
        << "the sink's monitor delivers nothing";
  }

  void startPlayer() {
    player_ = sound::makeSoundPlayer(
        dir_.string(), [this](const std::string& line) { warnings_.push_back(line); });
  }

  // Plays the name and answers the loudest level the sink had while it could sound.
  double levelOf(const std::string& name) {
    const std::size_t before = recorder_->frames();
    player_->play(name);
    EXPECT_TRUE(recorder_->waitForFrames(before + framesFor(kListen), kSoundDeadline));
    return recorder_->loudestDbfs(before, recorder_->frames(), kWindowFrames);
  }

  // Kills the server under the player, lets `meanwhile` run while it is away, starts it again
  // and waits until the player is back on it.
  void restartServer(const std::function<void()>& meanwhile) {
    recorder_.reset();
    ASSERT_TRUE(stopTestSoundServer()) << "the server still answers after pulseaudio --kill";
    ASSERT_TRUE(waitUntil([&] { return player_->isSilent(); })) << "the loss went unnoticed";
    meanwhile();
    ASSERT_TRUE(startTestSoundServer(sink_)) << "the test sound server did not come back";
    startRecorder();
    ASSERT_TRUE(waitUntil([&] { return !player_->isSilent(); })) << "the player never came back";
  }

  // Ends the player as a quit does; false if that took longer than kQuitDeadline. A player
  // stuck reading the FIFO is then let go: a writer that opens and closes it ends the read.
  bool quitsPromptly() {
    auto quit = std::async(std::launch::async, [this] { player_.reset(); });
    if (quit.wait_for(kQuitDeadline) == std::future_status::ready) return true;
    if (!fifo_.empty()) {
      const int writer = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) close(writer);
    }
    quit.wait();
    return false;
  }

  bool warned(const std::string& text) {
    player_->isPlaying("");  // lines found on other threads arrive with a call
    return std::any_of(warnings_.begin(), warnings_.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }

  std::string sink_;
  fs::path dir_;
  int recordings_ = 0;
  std::unique_ptr<SinkRecorder> recorder_;
  std::unique_ptr<sound::SoundPlayer> player_;
  std::vector<std::string> warnings_;
  fs::path fifo_;  // a sound file swapped for a FIFO, which a reader may block on
};

// The server restarted knows nothing of the sounds uploaded before: every one must be read
// from its file again and heard, not only the one played first.
TEST_F(SoundPlayerAcrossServerRestart, ShortSoundsStillPlayAfterTheServerRestarted) {
  for (const char* name : {"swing0", "swing1", "hit0"})
    writeTone(dir_ / (std::string(name) + ".wav"), kToneSeconds);
  startPlayer();
  ASSERT_GT(levelOf("swing0"), kAudibleDbfs) << "not heard even before the restart";
  restartServer([] {});
  for (const char* name : {"swing0", "swing1", "hit0"}) {
    SCOPED_TRACE(name);
    EXPECT_GT(levelOf(name), kAudibleDbfs) << "silent after the server restarted";
    EXPECT_TRUE(waitUntil([&] { return !player_->isPlaying(name); }));
  }
  EXPECT_TRUE(warned("Sound server is back"));
  EXPECT_FALSE(warned("Cannot load")) << warnings_.back();
}

// A file that went or changed after its first reading cannot be read again: that name says so
// once and stays silent, and the others play. A FIFO in its place blocks neither the reading of
// the others nor the quit.
TEST_F(SoundPlayerAcrossServerRestart, AFileSpoiledAfterItsUploadIsNamedAndTheOthersPlay) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> spoil;
  };
  const std::vector<Case> cases = {
      {"removed", [](const fs::path& file) { fs::remove(file); }},
      {"replaced by something that is not a sound",
       [](const fs::path& file) { std::ofstream(file) << "not a sound at all"; }},
      {"replaced by a FIFO",
       [this](const fs::path& file) {
         fs::remove(file);
         ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
         fifo_ = file;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "swing0.wav");
    writeTone(dir_ / "swing0.wav", kToneSeconds);
    writeTone(dir_ / "swing1.wav", kToneSeconds);
    warnings_.clear();
    startPlayer();
    ASSERT_GT(levelOf("swing0"), kAudibleDbfs) << "not heard even before the restart";
    ASSERT_GT(levelOf("swing1"), kAudibleDbfs) << "not heard even before the restart";
    restartServer([&] { c.spoil(dir_ / "swing0.wav"); });
    EXPECT_GT(levelOf("swing1"), kAudibleDbfs) << "the untouched sound is silent";
    ASSERT_TRUE(waitUntil([&] { return warned("swing0.wav"); })) << "nothing said of the file";
    const auto named = std::count_if(warnings_.begin(), warnings_.end(), [](const std::string& l) {
      return l.find("swing0.wav") != std::string::npos;
    });
    EXPECT_EQ(named, 1);
    EXPECT_TRUE(warned("again")) << "the line should tell it played before";
    EXPECT_LT(levelOf("swing0"), kQuietDbfs);
    EXPECT_FALSE(player_->isPlaying("swing0"));
    EXPECT_TRUE(quitsPromptly()) << "the quit hung";
  }
}

}  // namespace
}  // namespace lumiwand::testing
