// What the player puts in the server's sample cache must not outlive the app: it goes at quit,
// whatever stage its uploads were at, and what a killed run could not take away goes at the
// next start. The server's own list of samples is the judge.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sound/SoundPlayer.h"
#include "tests/sound/TestTone.h"

extern char** environ;

namespace lumiwand::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kToneSeconds = 0.5;
// The sounds of the folder that go into the cache (not the hum, which streams).
const std::vector<std::string> kCachedSounds = {"swing0", "swing1", "hit0"};

// The names of the samples the test server holds now.
std::vector<std::string> serverSamples() {
  std::vector<std::string> names;
  FILE* out = popen("env -u DISPLAY pactl list samples short 2>/dev/null", "r");
  if (out == nullptr) return names;
  std::string line;
  for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    // INDEX <tab> NAME <tab> ...
    const std::size_t start = line.find('\t');
    if (start != std::string::npos) {
      const std::size_t end = line.find('\t', start + 1);
      names.push_back(line.substr(start + 1, end == std::string::npos ? end : end - start - 1));
    }
    line.clear();
  }
  pclose(out);
  return names;
}

// Our samples that carry the process id as one of their name's dash-separated parts.
std::size_t samplesOf(pid_t pid) {
  const std::string part = "-" + std::to_string(pid) + "-";
  const std::vector<std::string> names = serverSamples();
  return static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [&](const auto& n) {
    return n.starts_with("lumiwand-") && n.find(part) != std::string::npos;
  }));
}

class LeftoverSamples : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* sink = std::getenv("LUMIWAND_TEST_SINK");
    if (sink == nullptr || std::getenv("XDG_RUNTIME_DIR") == nullptr) {
      GTEST_SKIP() << "No test sound server: LUMIWAND_TEST_SINK and XDG_RUNTIME_DIR are not set "
                      "(scripts/test starts one)";
    }
    setenv("PULSE_SINK", sink, 1);
    dir_ = fs::temp_directory_path() / ("lumiwand-leftover-test-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const std::string& name : kCachedSounds) writeTone(dir_ / (name + ".wav"), kToneSeconds);
  }

  void TearDown() override {
    for (const pid_t pid : probes_) killProbe(pid);
    if (!probes_.empty()) {
      // Whatever the test left of them, the next run takes away.
      auto sweeper = makePlayer();
      for (const pid_t pid : probes_) waitUntil([&] { return samplesOf(pid) == 0; });
    }
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::unique_ptr<sound::SoundPlayer> makePlayer() {
    return sound::makeSoundPlayer(dir_.string(), [](const std::string&) {});
  }

  // A run of the player in a process of its own, once the server holds its sounds.
  pid_t startProbe() {
    std::string probe = LUMIWAND_SOUND_PROBE;
    std::string dir = dir_.string();
    std::string stay = "--stay";
    char* argv[] = {probe.data(), dir.data(), stay.data(), nullptr};
    const fs::path output = dir_ / ("probe-" + std::to_string(probes_.size()) + ".out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "the probe did not start";
      return 0;
    }
    probes_.push_back(pid);
    EXPECT_TRUE(waitUntil([&] { return samplesOf(pid) == kCachedSounds.size(); }))
        << "the probe's sounds never reached the server";
    return pid;
  }

  // As a crash or kill -9 ends a run: nothing of it runs after.
  static void killProbe(pid_t pid) {
    if (kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
  }

  fs::path dir_;
  std::vector<pid_t> probes_;
};

// A run killed leaves its sounds in the server, and nothing of it can take them away; the next
// start does, and leaves alone those of a run still going.
TEST_F(LeftoverSamples, AKilledRunsSoundsGoAtTheNextStartAndALiveRunsStay) {
  const pid_t killed = startProbe();
  const pid_t alive = startProbe();
  ASSERT_TRUE(killed != 0 && alive != 0);
  killProbe(killed);
  ASSERT_EQ(samplesOf(killed), kCachedSounds.size()) << "the server dropped them by itself";

  auto player = makePlayer();
  EXPECT_TRUE(waitUntil([&] { return samplesOf(killed) == 0; }))
      << "the killed run's sounds are still in the server after the next start";
  EXPECT_TRUE(waitUntil([&] { return samplesOf(getpid()) == kCachedSounds.size(); }))
      << "the new run's own sounds did not arrive, or were taken for left over";
  EXPECT_EQ(samplesOf(alive), kCachedSounds.size()) << "a run still going lost its sounds";

  player.reset();
  EXPECT_EQ(samplesOf(getpid()), 0u) << "the quit left sounds in the server";
}

// A quit can come while uploads are under way, answered or not: whatever the server took
// goes with us.
TEST_F(LeftoverSamples, AQuitAtAnyMomentLeavesNothingOfOurs) {
  for (const auto after : {0ms, 1ms, 2ms, 5ms, 10ms, 20ms, 50ms, 100ms, 200ms, 500ms}) {
    SCOPED_TRACE("quit " + std::to_string(after.count()) + " ms after the start");
    auto player = makePlayer();
    player->play("swing0");
    std::this_thread::sleep_for(after);
    player.reset();
    EXPECT_EQ(samplesOf(getpid()), 0u);
  }
}

}  // namespace
}  // namespace lumiwand::testing
