/*
 * Runs parec as a child process that writes raw samples to a file, and measures sound levels from
 * that file while it is still growing. The file is the only channel between the two: its size
 * tells how many frames exist, and each measurement opens it afresh. A caller therefore waits for
 * enough frames first and then asks for levels over a frame range.
 */
#include "tests/sound/SinkRecorder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace lumiwand::testing {
namespace {

constexpr std::size_t kBytesPerFrame = SinkRecorder::kChannels * sizeof(std::int16_t);
constexpr double kFullScale = 32768.0;
constexpr double kSilenceDbfs = -200.0;
constexpr auto kPollInterval = std::chrono::milliseconds(20);
// Small capture fragments, so what the test reads is close to what the sink plays now.
constexpr const char* kLatencyMsec = "--latency-msec=10";

}  // namespace

// Multiplies before dividing, so spans under a second keep their frames: 10 ms is 10 * 48000 /
// 1000 = 480. The duration must not be negative, as the cast would wrap it to a huge count.
std::size_t framesFor(std::chrono::milliseconds duration) {
  return static_cast<std::size_t>(duration.count()) * SinkRecorder::kRate / 1000;
}

SinkRecorder::SinkRecorder(const std::string& sink, std::filesystem::path file)
    : file_(std::move(file)) {
  std::vector<std::string> args = {"parec",          "-d",           sink + ".monitor",
                                   "--format=s16le", "--rate=48000", "--channels=2",
                                   kLatencyMsec,     "--raw"};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay alive and unchanged until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, file_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // On failure pid_ keeps its -1, which is what running() and the destructor test.
  if (posix_spawnp(&pid, "parec", &actions, nullptr, argv.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

SinkRecorder::~SinkRecorder() {
  // Without this guard, kill with -1 would signal every process the user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Reaps the child, so it has stopped writing before the caller removes the file's directory.
  waitpid(pid_, &status, 0);
}

std::size_t SinkRecorder::frames() const {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(file_, ec);
  // A file that can't be sized counts as 0 frames, so waiters keep polling. The division drops a
  // half-written frame: 4098 bytes at 4 per frame give 1024.
  return ec ? 0 : static_cast<std::size_t>(bytes) / kBytesPerFrame;
}

bool SinkRecorder::waitForFrames(std::size_t wanted, std::chrono::milliseconds deadline) const {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (frames() < wanted) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

std::vector<double> SinkRecorder::levelsDbfs(std::size_t from, std::size_t to,
                                             std::size_t windowFrames) const {
  std::vector<double> levels;
  std::ifstream in(file_, std::ios::binary);
  // Clamped to what is on disk, so the read below doesn't run past the end.
  to = std::min(to, frames());
  if (!in || to <= from || windowFrames == 0) return levels;
  std::vector<std::int16_t> samples((to - from) * kChannels);
  in.seekg(static_cast<std::streamoff>(from * kBytesPerFrame));
  in.read(reinterpret_cast<char*>(samples.data()),
          static_cast<std::streamsize>(samples.size() * sizeof(std::int16_t)));
  const std::size_t windowSamples = windowFrames * kChannels;
  // A trailing part window is dropped: 250 frames in windows of 96 give two levels.
  for (std::size_t start = 0; start + windowSamples <= samples.size(); start += windowSamples) {
    double sum = 0.0;
    for (std::size_t i = start; i < start + windowSamples; ++i) {
      // Both channels go into one sum. Samples all at 16384 become 0.5, an RMS of about -6 dBFS.
      const double x = samples[i] / kFullScale;
      sum += x * x;
    }
    const double rms = std::sqrt(sum / static_cast<double>(windowSamples));
    levels.push_back(rms > 0.0 ? 20.0 * std::log10(rms) : kSilenceDbfs);
  }
  return levels;
}

double SinkRecorder::loudestDbfs(std::size_t from, std::size_t to, std::size_t windowFrames) const {
  const std::vector<double> levels = levelsDbfs(from, to, windowFrames);
  // A range without one whole window gives the same value as silence, so a check for quiet must
  // first make sure enough was recorded.
  return levels.empty() ? kSilenceDbfs : *std::max_element(levels.begin(), levels.end());
}

}  // namespace lumiwand::testing
