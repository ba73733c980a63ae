// Play-to-sound latency, side by side: our sound player and a QSoundEffect player of the
// same file, played in alternation in one run on the test sound server's null sink. Each play
// is timed from the call to the moment the sink mixed the sound's first audible sample, read
// from the monitor recording on the same clock (see SinkCapture). Prints one JSON object.
// Needs the test sound server: scripts/test-env.sh, lumiwand_env_start_sound.
#include <QCoreApplication>
#include <QSoundEffect>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SinkCapture.h"
#include "sound/SoundPlayer.h"

namespace {

namespace fs = std::filesystem;
using lumiwand::bench::SinkCapture;
using Clock = SinkCapture::Clock;
using std::chrono::milliseconds;

constexpr int kDefaultPlays = 20;
// Plays of each player before the timed ones: the first play of a stream pays for set-up
// that the app pays once, at start-up.
constexpr int kWarmUpPlays = 2;
// A sample at or above this (about -60 dBFS) is the sound; the null sink's silence is zeros.
constexpr double kAudibleLevel = 0.001;
constexpr milliseconds kQuietBeforePlay{150};
constexpr milliseconds kCaptureWarmUp{300};
constexpr milliseconds kGiveUp{5000};
constexpr auto kPollStep = std::chrono::microseconds(250);
constexpr const char* kDefaultSound = "strike0";

std::size_t framesIn(milliseconds span) {
  return static_cast<std::size_t>(span.count()) * SinkCapture::kRate / 1000;
}

// Spins the Qt event loop (QSoundEffect feeds its stream from it) until done() or the deadline.
bool pollUntil(const std::function<bool()>& done, milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  while (!done()) {
    if (Clock::now() > end) return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(kPollStep);
  }
  return true;
}

// One heard play: the frame where its sound starts and when play was called.
struct Heard {
  std::size_t onsetFrame;
  Clock::time_point called;
};

struct Peer {
  std::string name;
  std::function<bool()> prepare;  // readies the next play; false when it cannot
  std::function<void()> play;
  std::function<void()> stop;
  std::vector<Heard> heard;
  int missed = 0;
};

// QSoundEffect as an application would hold it: loaded before the play, so loading the file is
// not timed. A fresh object per play, because one object reused goes silent after a few plays.
class QtEffectPeer {
 public:
  explicit QtEffectPeer(fs::path file) : file_(std::move(file)) {}

  bool prepare() {
    if (effect_) effect_->stop();
    effect_ = std::make_unique<QSoundEffect>();
    effect_->setSource(QUrl::fromLocalFile(QString::fromStdString(file_.string())));
    return pollUntil(
               [this] {
                 return effect_->status() != QSoundEffect::Loading &&
                        effect_->status() != QSoundEffect::Null;
               },
               kGiveUp) &&
           effect_->status() == QSoundEffect::Ready;
  }
  void play() { effect_->play(); }
  void stop() {
    if (effect_) effect_->stop();
  }

 private:
  fs::path file_;
  std::unique_ptr<QSoundEffect> effect_;
};

struct Options {
  fs::path sounds;
  std::string sound = kDefaultSound;
  int plays = kDefaultPlays;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--sounds") {
      options.sounds = argv[i + 1];
    } else if (key == "--sound") {
      options.sound = argv[i + 1];
    } else if (key == "--plays") {
      options.plays = std::atoi(argv[i + 1]);
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && !options.sounds.empty() && options.plays > 0;
}

// One timed play: waits for a quiet sink, plays, and finds the first audible frame after it.
void measure(Peer& peer, SinkCapture& capture, bool keep) {
  peer.stop();
  const bool ready =
      peer.prepare() &&
      pollUntil([&] { return capture.tailBelow(framesIn(kQuietBeforePlay), kAudibleLevel); },
                kGiveUp);
  if (!ready) {
    if (keep) ++peer.missed;
    return;
  }
  const std::size_t from = capture.frames();
  const Clock::time_point called = Clock::now();
  peer.play();
  std::optional<std::size_t> onset;
  pollUntil(
      [&] {
        onset = capture.firstFrameAtOrAbove(from, kAudibleLevel);
        return onset.has_value();
      },
      kGiveUp);
  if (!keep) return;
  if (!onset) {
    ++peer.missed;
    return;
  }
  // The onset is placed on the clock only at the end, when the most arrivals have been seen.
  peer.heard.push_back(Heard{*onset, called});
}

std::string jsonList(const std::vector<double>& values) {
  std::ostringstream out;
  out << "[";
  for (std::size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << values[i];
  out << "]";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::cerr << "usage: " << argv[0] << " --sounds DIR [--sound NAME] [--plays N]\n";
    return 2;
  }
  const char* sink = std::getenv("LUMIWAND_TEST_SINK");
  if (sink == nullptr) {
    std::cerr << "LUMIWAND_TEST_SINK is not set: start the test sound server first "
                 "(source scripts/test-env.sh; lumiwand_env_start_sound)\n";
    return 2;
  }
  const fs::path file = options.sounds / (options.sound + ".wav");
  if (!fs::is_regular_file(file)) {
    std::cerr << "no sound file " << file << "\n";
    return 2;
  }
  QCoreApplication app(argc, argv);

  SinkCapture capture(sink);
  if (!capture.running() ||
      !pollUntil([&] { return capture.frames() >= framesIn(kCaptureWarmUp); }, kGiveUp)) {
    std::cerr << "parec delivered nothing from " << sink << ".monitor\n";
    return 1;
  }

  auto ours = lumiwand::sound::makeSoundPlayer(
      options.sounds.string(), [](const std::string& line) { std::cerr << line << "\n"; });
  QtEffectPeer effect(file);
  std::vector<Peer> peers;
  peers.push_back(Peer{"ours",
                       [] { return true; },
                       [&] { ours->play(options.sound); },
                       [&] { ours->stop(options.sound); },
                       {},
                       0});
  peers.push_back(Peer{"qsoundeffect",
                       [&] { return effect.prepare(); },
                       [&] { effect.play(); },
                       [&] { effect.stop(); },
                       {},
                       0});

  // Alternating, and swapping who goes first each round, so both meet the same load.
  for (int round = 0; round < kWarmUpPlays + options.plays; ++round) {
    const bool keep = round >= kWarmUpPlays;
    for (std::size_t i = 0; i < peers.size(); ++i) {
      measure(peers[(i + static_cast<std::size_t>(round)) % peers.size()], capture, keep);
    }
  }
  for (Peer& peer : peers) peer.stop();

  std::cout << "{\"sound\": \"" << options.sound << "\", \"audible_level\": " << kAudibleLevel;
  for (Peer& peer : peers) {
    std::vector<double> ms;
    for (const Heard& play : peer.heard) {
      ms.push_back(std::chrono::duration<double, std::milli>(capture.timeOfFrame(play.onsetFrame) -
                                                             play.called)
                       .count());
    }
    std::cout << ", \"" << peer.name << "\": " << jsonList(ms) << ", \"" << peer.name
              << "_missed\": " << peer.missed;
  }
  std::cout << "}\n";
  return 0;
}
