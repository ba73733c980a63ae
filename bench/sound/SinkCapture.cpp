/*
 * Records a sink's monitor through a parec child process and tells when a given frame was mixed. A
 * reader thread appends samples from the pipe and notes, for each piece, the clock time at which
 * frame zero would have been heard had that piece come without delay. Queries scan the samples or
 * combine those estimates under the same mutex, so they may run while recording goes on. A second
 * child plays silence into the sink throughout.
 */
#include "SinkCapture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

extern char** environ;

namespace lumiwand::bench {
namespace {

constexpr double kFullScale = 32768.0;
constexpr std::size_t kReadBytes = 4096;
// Small capture fragments, so that many pieces arrive right after the sink mixed them; the
// same for the silent stream that sets the sink's block.
constexpr const char* kLatencyMsec = "--latency-msec=10";
// Arrivals this far (in frames) either side of a frame place it on the clock.
constexpr std::size_t kClockWindowFrames = 2 * SinkCapture::kRate;

// Takes the arguments by value because argv points into their own buffers, which must be writable
// and outlive the call. Answers -1 when the process can't be started.
pid_t spawn(std::vector<std::string> args, posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

SinkCapture::Clock::duration framesToDuration(std::size_t frames) {
  return std::chrono::duration_cast<SinkCapture::Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(frames) / SinkCapture::kRate));
}

}  // namespace

SinkCapture::SinkCapture(const std::string& sink) {
  // Started before the pipe exists, so this child can't inherit the write end and hold off the
  // reader's end of file.
  pinPid_ = spawn({"pacat", "--playback", "-d", sink, "--format=s16le", "--rate=48000",
                   "--channels=2", kLatencyMsec, "--raw", "/dev/zero"},
                  nullptr);
  std::array<int, 2> pipeEnds{};
  if (::pipe(pipeEnds.data()) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  pid_ = spawn({"parec", "-d", sink + ".monitor", "--format=s16le", "--rate=48000", "--channels=2",
                kLatencyMsec, "--raw"},
               &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (pid_ <= 0) {
    ::close(pipeEnds[0]);
    return;
  }
  reader_ = std::thread([this, fd = pipeEnds[0]] { drain(fd); });
}

SinkCapture::~SinkCapture() {
  // The children are stopped before the join: the reader sits in a blocking read and leaves its
  // loop only when parec's end of the pipe closes.
  for (pid_t pid : {pid_, pinPid_}) {
    if (pid <= 0) continue;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  if (reader_.joinable()) reader_.join();
}

void SinkCapture::drain(int fd) {
  std::array<char, kReadBytes> buffer{};
  std::vector<char> pending;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got <= 0) break;
    // Stamped before taking the lock, so waiting for a long scan doesn't make the piece look late.
    const Clock::time_point arrived = Clock::now();
    pending.insert(pending.end(), buffer.begin(), buffer.begin() + got);
    // A read may end in the middle of a sample. With 4095 bytes pending, 2047 samples are stored
    // and the odd byte waits for the next read.
    const std::size_t whole = pending.size() / sizeof(std::int16_t);
    std::lock_guard lock(mutex_);
    const std::size_t before = samples_.size();
    samples_.resize(before + whole);
    std::copy_n(pending.begin(), whole * sizeof(std::int16_t),
                reinterpret_cast<char*>(samples_.data() + before));
    pending.erase(pending.begin(),
                  pending.begin() + static_cast<std::ptrdiff_t>(whole * sizeof(std::int16_t)));
    const std::size_t frames = samples_.size() / kChannels;
    // Arrival time less the length of everything recorded so far: if frame count 48000 is reached
    // at 10.02 s, at 48 kHz, the origin is 9.02 s.
    arrivals_.push_back(Arrival{frames, arrived.time_since_epoch() - framesToDuration(frames)});
  }
  ::close(fd);
}

std::size_t SinkCapture::frames() const {
  std::lock_guard lock(mutex_);
  return samples_.size() / kChannels;
}

std::optional<std::size_t> SinkCapture::firstFrameAtOrAbove(std::size_t from, double level) const {
  // A level of 0.001 gives 32.768, rounded to 33, so a sample of 33 or -33 is already loud enough,
  // on either channel.
  const auto threshold = static_cast<int>(std::lround(level * kFullScale));
  std::lock_guard lock(mutex_);
  for (std::size_t i = from * kChannels; i < samples_.size(); ++i) {
    if (std::abs(static_cast<int>(samples_[i])) >= threshold) return i / kChannels;
  }
  return std::nullopt;
}

bool SinkCapture::tailBelow(std::size_t count, double level) const {
  const auto threshold = static_cast<int>(std::lround(level * kFullScale));
  std::lock_guard lock(mutex_);
  // A recording shorter than the span asked for isn't quiet yet, which also keeps the iterator
  // below from starting before the first sample.
  if (samples_.size() < count * kChannels) return false;
  return std::all_of(
      samples_.end() - static_cast<std::ptrdiff_t>(count * kChannels), samples_.end(),
      [threshold](std::int16_t s) { return std::abs(static_cast<int>(s)) < threshold; });
}

SinkCapture::Clock::time_point SinkCapture::timeOfFrame(std::size_t frame) const {
  std::lock_guard lock(mutex_);
  const std::size_t low = frame > kClockWindowFrames ? frame - kClockWindowFrames : 0;
  const auto byFrames = [](const Arrival& a, std::size_t f) { return a.frames < f; };
  auto first = std::lower_bound(arrivals_.begin(), arrivals_.end(), low, byFrames);
  auto last = std::lower_bound(first, arrivals_.end(), frame + kClockWindowFrames, byFrames);
  if (first == last) {
    first = arrivals_.begin();
    last = arrivals_.end();
  }
  // Delivery delay can only push an origin later, so the smallest one in the window is the closest
  // to the truth.
  Clock::duration origin = Clock::duration::max();
  for (auto a = first; a != last; ++a) origin = std::min(origin, a->origin);
  // With no arrivals at all, the maximum duration would overflow in the sum below.
  if (first == last) origin = Clock::duration::zero();
  return Clock::time_point(origin + framesToDuration(frame));
}

}  // namespace lumiwand::bench
