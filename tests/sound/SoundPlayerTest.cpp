// The sound player on a real PulseAudio server: what it plays is recorded from the null sink's
// monitor, so these tests hear what a user would hear.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/SoundBank.h"
#include "sound/SoundPlayer.h"
#include "tests/sound/SinkRecorder.h"
#include "tests/sound/TestTone.h"
#include "tools/soundgen/Signal.h"
#include "tools/soundgen/Wav.h"

extern char** environ;

namespace lumiwand::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous spans: the machine may be loaded, and nothing here measures speed.
constexpr auto kAfterSound = 1000ms;
constexpr auto kQuietSpan = 500ms;
constexpr auto kSettle = 1500ms;
constexpr double kShortToneSeconds = 0.5;
constexpr double kLongToneSeconds = 6.0;
// Long enough for the bank's hum to end and be replayed at least twice.
constexpr auto kHumLoopSpan = 4s;
constexpr auto kKeepAlivePeriod = 10ms;       // the controller's hum timer
constexpr std::size_t kGapWindowFrames = 96;  // 2 ms: fine enough to see a 10 ms gap
constexpr auto kLongestAllowedGap = 10ms;
// A minute of audio is the most one sound may hold; these are just past it.
constexpr double kOverLongSeconds = 61.0;
constexpr int kOverLongRate = 8000;

fs::path makeTempDir(const std::string& what) {
  fs::path dir = fs::temp_directory_path() / ("lumiwand-" + what + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Users' own packs may be Ogg Vorbis; sox makes one from a tone.
void writeOggTone(const fs::path& path, double seconds = kShortToneSeconds, int rate = 48000) {
  std::vector<std::string> args = {"sox", "-n",          "-r",    std::to_string(rate),    "-c",
                                   "1",   path.string(), "synth", std::to_string(seconds), "sine",
                                   "440", "vol",         "0.5"};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ), 0)
      << "sox is needed to make an Ogg file";
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "sox could not write " << path;
}

class SoundPlayerOnServer : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* sink = std::getenv("LUMIWAND_TEST_SINK");
    if (sink == nullptr || std::getenv("XDG_RUNTIME_DIR") == nullptr) {
      GTEST_SKIP() << "No test sound server: LUMIWAND_TEST_SINK and XDG_RUNTIME_DIR are not set "
                      "(scripts/test starts one; by hand: source scripts/test-env.sh; "
                      "lumiwand_env_start_sound)";
    }
    // The player opens the server's default sink; make sure that is the one recorded.
    setenv("PULSE_SINK", sink, 1);
    dir_ = makeTempDir("sound-test");
    writeTone(dir_ / "swing0.wav", kShortToneSeconds);
    writeTone(dir_ / "idle0.wav", kLongToneSeconds);
    writeOggTone(dir_ / "strike0.ogg");
    std::ofstream(dir_ / "hit1.wav") << "not a sound at all";
    // hit0 has no file.
    recorder_ = std::make_unique<SinkRecorder>(sink, dir_ / "recording.raw");
    ASSERT_TRUE(recorder_->running()) << "parec could not start";
    ASSERT_TRUE(recorder_->waitForFrames(framesFor(kRecorderWarmUp), kSoundDeadline))
        << "the sink's monitor delivers nothing";
    player_ = sound::makeSoundPlayer(
        dir_.string(), [this](const std::string& line) { warnings_.push_back(line); });
  }

  void TearDown() override {
    player_.reset();
    recorder_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Loudest level from `from` to now, once at least `span` more has been recorded.
  double loudestAfter(std::size_t from, std::chrono::milliseconds span) {
    EXPECT_TRUE(recorder_->waitForFrames(from + framesFor(span), kSoundDeadline));
    return recorder_->loudestDbfs(from, recorder_->frames(), kWindowFrames);
  }

  fs::path dir_;
  std::unique_ptr<SinkRecorder> recorder_;
  std::unique_ptr<sound::SoundPlayer> player_;
  std::vector<std::string> warnings_;
};

TEST_F(SoundPlayerOnServer, FindsTheGoodFilesAndNamesTheOneItCannotRead) {
  EXPECT_EQ(player_->soundsFound(), 3);
  EXPECT_EQ(player_->directory(), dir_.string());
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("hit1.wav"), std::string::npos) << warnings_[0];
}

TEST_F(SoundPlayerOnServer, PlayingANamePutsItsSoundInTheRecording) {
  const std::size_t before = recorder_->frames();
  EXPECT_LT(recorder_->loudestDbfs(0, before, kWindowFrames), kQuietDbfs) << "sink not quiet";
  player_->play("swing0");
  EXPECT_GT(loudestAfter(before, std::chrono::milliseconds(500) + kAfterSound), kAudibleDbfs);
}

TEST_F(SoundPlayerOnServer, AnOggFileIsHeardLikeAWav) {
  const std::size_t before = recorder_->frames();
  player_->play("strike0");
  EXPECT_TRUE(player_->isPlaying("strike0"));
  EXPECT_GT(loudestAfter(before, std::chrono::milliseconds(500) + kAfterSound), kAudibleDbfs);
}

TEST_F(SoundPlayerOnServer, IsPlayingFromPlayUntilTheSoundEnds) {
  EXPECT_FALSE(player_->isPlaying("swing0"));
  player_->play("swing0");
  EXPECT_TRUE(player_->isPlaying("swing0"));
  EXPECT_FALSE(player_->isPlaying("idle0")) << "one name's channel is not another's";
  EXPECT_TRUE(waitUntil([&] { return !player_->isPlaying("swing0"); }));
}

// Playing a name again restarts it on the same channel, so one stop silences it; were the
// second play on a channel of its own, the recording would stay loud. A yes just before the
// stop vouches for seconds of hum to come; the stop must end that promise too.
TEST_F(SoundPlayerOnServer, StopCutsTheSoundEvenAfterItWasPlayedTwice) {
  const std::size_t before = recorder_->frames();
  player_->play("idle0");
  player_->play("idle0");
  ASSERT_TRUE(waitUntil([&] {
    return recorder_->loudestDbfs(before, recorder_->frames(), kWindowFrames) > kAudibleDbfs;
  })) << "the hum never reached the sink";
  EXPECT_TRUE(player_->isPlaying("idle0"));
  player_->stop("idle0");
  EXPECT_FALSE(player_->isPlaying("idle0"));
  const std::size_t stopped = recorder_->frames();
  ASSERT_TRUE(recorder_->waitForFrames(stopped + framesFor(kSettle), kSoundDeadline));
  const std::size_t end = recorder_->frames();
  EXPECT_LT(recorder_->loudestDbfs(end - framesFor(kQuietSpan), end, kWindowFrames), kQuietDbfs)
      << "still sounding well after stop, long before the 6 s tone would end";
}

// The server plays a cached sound on its own; quitting while a long one sounds must not leave it
// playing on after the app has gone, nor the hum.
TEST_F(SoundPlayerOnServer, QuittingSilencesWhatIsStillPlaying) {
  player_.reset();
  writeTone(dir_ / "strike1.wav", kLongToneSeconds);
  player_ = sound::makeSoundPlayer(dir_.string(), [](const std::string&) {});
  for (const char* name : {"strike1", "idle0"}) {
    SCOPED_TRACE(name);
    const std::size_t before = recorder_->frames();
    player_->play(name);
    ASSERT_TRUE(waitUntil([&] {
      return recorder_->loudestDbfs(before, recorder_->frames(), kWindowFrames) > kAudibleDbfs;
    })) << "never reached the sink";
    player_.reset();
    const std::size_t quit = recorder_->frames();
    ASSERT_TRUE(recorder_->waitForFrames(quit + framesFor(kSettle), kSoundDeadline));
    const std::size_t end = recorder_->frames();
    EXPECT_LT(recorder_->loudestDbfs(end - framesFor(kQuietSpan), end, kWindowFrames), kQuietDbfs)
        << "still sounding well after the player went, long before the 6 s tone would end";
    player_ = sound::makeSoundPlayer(dir_.string(), [](const std::string&) {});
  }
}

TEST_F(SoundPlayerOnServer, MissingUnreadableAndUnknownNamesAreSilent) {
  const std::size_t before = recorder_->frames();
  for (const char* name : {"hit0", "hit1", "hit7", "nonsense", ""}) {
    SCOPED_TRACE(name);
    player_->play(name);
    EXPECT_FALSE(player_->isPlaying(name));
    player_->stop(name);
  }
  EXPECT_LT(loudestAfter(before, kAfterSound), kQuietDbfs);
}

TEST_F(SoundPlayerOnServer, FindsTheWholeBuiltBankWithoutComplaint) {
  player_.reset();  // one player at a time: they share the process's mixer
  std::vector<std::string> warnings;
  auto bank = sound::makeSoundPlayer(LUMIWAND_SOUNDS_DIR,
                                     [&](const std::string& line) { warnings.push_back(line); });
  EXPECT_EQ(bank->soundsFound(), static_cast<int>(kSoundBankSize));
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// Where a sound's next stream is opened ahead and only uncorked by the play (PipeWire), a play
// must still be heard whole and unbroken: from the first play, after the last one played out,
// after a stop, and when a stop is followed at once by a play, before the next stream is ready.
TEST_F(SoundPlayerOnServer, AnEffectIsHeardWholeEveryWayItIsPlayed) {
  constexpr auto kToneSpan = std::chrono::milliseconds(500);
  // The fades take a few 2 ms windows under the audible level at either edge.
  constexpr auto kEdgeTolerance = std::chrono::milliseconds(30);
  struct Case {
    const char* what;
    bool stopFirst;
    std::chrono::milliseconds pause;  // between the stop and the play
  };
  const Case cases[] = {{"the first play", false, kSettle},
                        {"once the last play ended", false, kSettle},
                        {"after a stop", true, kSettle},
                        {"at once after a stop", true, std::chrono::milliseconds(0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stopFirst) player_->stop("swing0");
    std::this_thread::sleep_for(c.pause);
    const std::size_t before = recorder_->frames();
    player_->play("swing0");
    ASSERT_TRUE(waitUntil([&] { return !player_->isPlaying("swing0"); }));
    ASSERT_TRUE(
        recorder_->waitForFrames(recorder_->frames() + framesFor(kAfterSound), kSoundDeadline));
    const std::vector<double> levels =
        recorder_->levelsDbfs(before, recorder_->frames(), kGapWindowFrames);
    std::size_t first = levels.size();
    std::size_t last = 0;
    std::size_t longestQuiet = 0;
    std::size_t quiet = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      if (levels[i] < kAudibleDbfs) {
        ++quiet;
        continue;
      }
      if (first < levels.size()) longestQuiet = std::max(longestQuiet, quiet);
      first = std::min(first, i);
      last = i;
      quiet = 0;
    }
    ASSERT_LT(first, levels.size()) << "never heard";
    const auto windowsToMs = [](std::size_t windows) {
      return std::chrono::milliseconds(windows * kGapWindowFrames * 1000 / SinkRecorder::kRate);
    };
    const auto heard = windowsToMs(last - first + 1);
    EXPECT_GE(heard, kToneSpan - kEdgeTolerance) << "cut short";
    EXPECT_LE(heard, kToneSpan + kEdgeTolerance) << "heard more than once or stretched";
    EXPECT_LE(windowsToMs(longestQuiet), kLongestAllowedGap) << "a gap inside the sound";
  }
}

// The controller keeps the hum going by replaying it whenever it is not playing, looking every
// 10 ms. Done that way, the loop point must not be heard: no quiet stretch over 10 ms.
TEST_F(SoundPlayerOnServer, TheHumReplayedWheneverItIsNotPlayingLoopsWithoutAGap) {
  player_.reset();
  auto bank = sound::makeSoundPlayer(LUMIWAND_SOUNDS_DIR, [](const std::string&) {});
  const std::size_t before = recorder_->frames();
  int plays = 0;
  const auto end = std::chrono::steady_clock::now() + kHumLoopSpan;
  while (std::chrono::steady_clock::now() < end) {
    if (!bank->isPlaying(kHumSoundName)) {
      bank->play(kHumSoundName);
      ++plays;
    }
    std::this_thread::sleep_for(kKeepAlivePeriod);
  }
  // What is on disk now was all mixed while the hum was being kept going.
  const std::size_t heardUpTo = recorder_->frames();
  bank->stop(kHumSoundName);
  ASSERT_GE(plays, 3) << "the hum should have ended and been replayed at least twice";

  const std::vector<double> levels = recorder_->levelsDbfs(before, heardUpTo, kGapWindowFrames);
  std::size_t onset = 0;
  while (onset < levels.size() && levels[onset] < kAudibleDbfs) ++onset;
  ASSERT_LT(onset, levels.size()) << "the hum never reached the sink";
  std::size_t longest = 0;
  std::size_t run = 0;
  for (std::size_t i = onset; i < levels.size(); ++i) {
    run = levels[i] < kQuietDbfs ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const auto gap =
      std::chrono::milliseconds(longest * kGapWindowFrames * 1000 / SinkRecorder::kRate);
  EXPECT_LE(gap, kLongestAllowedGap)
      << "the hum fell silent at a loop point (" << plays << " plays)";
}

// A small compressed file can unpack to hours. Past a minute of audio a sound is refused, with
// one line naming its file, and the rest of the pack plays.
TEST_F(SoundPlayerOnServer, ASoundOfMoreThanAMinuteIsRefusedByNameAndTheRestPlays) {
  player_.reset();
  const fs::path dir = dir_ / "long";
  fs::create_directories(dir);
  writeTone(dir / "swing0.wav", kShortToneSeconds);
  writeOggTone(dir / "swing1.ogg", kOverLongSeconds, kOverLongRate);
  soundgen::Signal longTone(static_cast<std::size_t>(kOverLongSeconds * kOverLongRate), 0.1);
  ASSERT_EQ(soundgen::writeWav(dir / "swing2.wav", longTone, kOverLongRate), "");

  std::vector<std::string> warnings;
  auto pack = sound::makeSoundPlayer(dir.string(),
                                     [&](const std::string& line) { warnings.push_back(line); });
  EXPECT_EQ(pack->soundsFound(), 1);
  ASSERT_EQ(warnings.size(), 2u);
  for (const char* file : {"swing1.ogg", "swing2.wav"}) {
    SCOPED_TRACE(file);
    const bool named =
        warnings[0].find(file) != std::string::npos || warnings[1].find(file) != std::string::npos;
    EXPECT_TRUE(named) << warnings[0] << "\n" << warnings[1];
  }
  EXPECT_NE(warnings[0].find("more than 60 s"), std::string::npos) << warnings[0];

  const std::size_t before = recorder_->frames();
  pack->play("swing1");
  pack->play("swing2");
  EXPECT_FALSE(pack->isPlaying("swing1"));
  EXPECT_FALSE(pack->isPlaying("swing2"));
  EXPECT_LT(loudestAfter(before, kAfterSound), kQuietDbfs);
  pack->play("swing0");
  EXPECT_GT(loudestAfter(recorder_->frames(), std::chrono::milliseconds(500) + kAfterSound),
            kAudibleDbfs);
}

struct ProbeResult {
  bool finished = false;
  int exitCode = -1;
  std::string output;
};

// Runs the probe with the given extra environment and arguments, waiting at most
// kSoundDeadline for it.
ProbeResult runProbe(const fs::path& soundsDir, const std::vector<std::string>& extraEnv,
                     const fs::path& outputFile, const std::vector<std::string>& extraArgs = {}) {
  std::vector<std::string> env = extraEnv;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {LUMIWAND_SOUND_PROBE, soundsDir.string()};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ProbeResult result;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  int status = 0;
  result.finished = waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; });
  if (!result.finished) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  std::ifstream in(outputFile);
  result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return result;
}

// An environment where no sound server answers and no sound card is found: the ALSA
// configuration is replaced by an empty one so that a machine with a real card behaves like one
// without.
std::vector<std::string> withoutServer(const fs::path& dir) {
  std::ofstream(dir / "empty-alsa.conf") << "";
  return {"PULSE_SERVER=unix:" + (dir / "no-such-socket").string(),
          "ALSA_CONFIG_PATH=" + (dir / "empty-alsa.conf").string(),
          "PIPEWIRE_REMOTE=" + (dir / "no-such-pipewire").string(), "JACK_NO_START_SERVER=1"};
}

std::vector<std::string> warningsIn(const std::string& output) {
  std::istringstream lines(output);
  std::vector<std::string> warnings;
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("warn: ", 0) == 0) warnings.push_back(l);
  }
  return warnings;
}

// No sound server and no sound card: the player must say so once and carry on silently.
TEST(SoundPlayerWithoutServer, WarnsOnceAndStaysSilentWithoutHanging) {
  const fs::path dir = makeTempDir("no-server");
  const ProbeResult result = runProbe(LUMIWAND_SOUNDS_DIR, withoutServer(dir), dir / "probe.out");
  ASSERT_TRUE(result.finished) << "the player hung without a sound server";
  EXPECT_EQ(result.exitCode, 0) << result.output;

  const std::vector<std::string> warnings = warningsIn(result.output);
  ASSERT_EQ(warnings.size(), 1u) << result.output;
  EXPECT_EQ(warnings[0].rfind("warn: Sound is off: ", 0), 0u) << warnings[0];
  // The reason is the one the failed connection gave, not a guess made after it was gone.
  EXPECT_NE(warnings[0].find("(Connection refused)"), std::string::npos) << warnings[0];
  EXPECT_NE(result.output.find("found " + std::to_string(kSoundBankSize) + "\n"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("playing 0\n"), std::string::npos) << result.output;
  fs::remove_all(dir);
}

// A user at the thread limit (ulimit -u): the sound server's loop starts, the thread that reads
// the sound files cannot. The sound is off, said once, and the program carries on.
TEST(SoundPlayerAtTheThreadLimit, SaysOnceThatTheSoundIsOffAndCarriesOn) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "The thread limit binds every user but root, and only root can run the "
                    "probe as a user of its own whose threads are the probe's alone";
  }
  // The probe's own thread and the sound server loop's; the reader's would be the third.
  constexpr int kThreadLimit = 2;
  // A user id no one else runs as, different for each run of the suite.
  constexpr pid_t kUnusedUsers = 100000;
  const std::string user = std::to_string(kUnusedUsers + getpid() % kUnusedUsers);
  const fs::path dir = makeTempDir("thread-limit");
  const ProbeResult result =
      runProbe(LUMIWAND_SOUNDS_DIR, withoutServer(dir), dir / "probe.out",
               {"--thread-limit", std::to_string(kThreadLimit), "--as-user", user});
  ASSERT_TRUE(result.finished) << "the player hung at the thread limit";
  EXPECT_EQ(result.exitCode, 0) << "the program did not survive the thread limit\n"
                                << result.output;
  const std::vector<std::string> warnings = warningsIn(result.output);
  ASSERT_EQ(warnings.size(), 1u) << result.output;
  EXPECT_EQ(warnings[0].rfind("warn: Sound is off: cannot start reading the sound files (", 0), 0u)
      << warnings[0];
  EXPECT_NE(result.output.find("playing 0\n"), std::string::npos) << result.output;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lumiwand::testing
