/*
 * Keeps one input-event node open between calls, draining button presses from it without blocking
 * and writing rumbles to it by effect id. Until open succeeds, neither takePresses nor play
 * reaches the device. A read that fails or ends drops the descriptor, and the next open forgets
 * the effect ids, because the kernel ties an effect to the open file that uploaded it.
 */
#include "motion/linux/GamepadNode.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace lumiwand::linux_sensors {
namespace {

constexpr int kEventsPerRead = 64;
// A read returns after this many batches, so a flooding device cannot hold the caller; what is
// left is read on the next call.
constexpr int kMaxReadsPerCall = 64;
constexpr int kPressed = 1;
constexpr int kPlayOnce = 1;
constexpr std::int16_t kNewEffect = -1;

}  // namespace

ForceFeedbackCalls kernelForceFeedback() {
  ForceFeedbackCalls calls;
  calls.upload = [](int fd, const RumbleEffect& effect, std::int16_t& id) {
    ff_effect request{};
    request.type = FF_RUMBLE;
    // An id of -1 asks the kernel for a new effect; on success it writes the assigned id back into
    // the request, so the id is taken only after the call.
    request.id = kNewEffect;
    request.u.rumble.strong_magnitude = effect.strong;
    request.u.rumble.weak_magnitude = effect.weak;
    request.replay.length = effect.lengthMs;
    if (::ioctl(fd, EVIOCSFF, &request) != 0) return errno;
    id = request.id;
    return 0;
  };
  calls.start = [](int fd, std::int16_t id) {
    input_event start{};
    start.type = EV_FF;
    start.code = static_cast<std::uint16_t>(id);
    start.value = kPlayOnce;
    if (::write(fd, &start, sizeof start) == static_cast<ssize_t>(sizeof start)) return 0;
    // A write that falls short need not set errno, and answering 0 here would read as success, so
    // EIO stands in.
    return errno != 0 ? errno : EIO;
  };
  return calls;
}

GamepadNode::GamepadNode(std::filesystem::path node, ForceFeedbackCalls calls)
    : node_(std::move(node)), calls_(std::move(calls)) {}

int GamepadNode::open() {
  if (fd_.valid()) return 0;
  UniqueFd fd(::open(node_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  writable_ = fd.valid();
  if (!fd.valid()) {
    const int writeError = errno;
    // Only a refusal of write access is worth a second try for reading; another error, such as
    // ENOENT, is answered as it is.
    if (writeError != EACCES && writeError != EPERM && writeError != EROFS) return writeError;
    fd = UniqueFd(::open(node_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return errno;
  }
  fd_ = std::move(fd);
  uploaded_.clear();
  return 0;
}

int GamepadNode::takePresses(unsigned code, int& presses) {
  presses = 0;
  if (!fd_.valid()) return EBADF;
  std::array<input_event, kEventsPerRead> events{};
  for (int batch = 0; batch < kMaxReadsPerCall; ++batch) {
    const ssize_t size = ::read(fd_.get(), events.data(), sizeof events);
    if (size < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      if (errno == EINTR) continue;
      const int error = errno;
      fd_ = UniqueFd();
      return error;
    }
    if (size == 0) {
      fd_ = UniqueFd();
      return ENODEV;
    }
    const auto count = static_cast<std::size_t>(size) / sizeof(input_event);
    for (std::size_t at = 0; at < count; ++at) {
      const input_event& event = events[at];
      // Holding a button counts once: a release has value 0 and an autorepeat value 2.
      if (event.type == EV_KEY && event.code == code && event.value == kPressed) ++presses;
    }
    // A batch that is not full has emptied the queue: 10 events out of 64 end the loop without
    // another read.
    if (count < events.size()) return 0;
  }
  return 0;
}

int GamepadNode::play(const RumbleEffect& effect) {
  if (refused_) return EPERM;
  if (!fd_.valid()) return EBADF;
  // A node open for reading alone counts as refusing: this call answers EACCES and later ones
  // EPERM, even after a reopen.
  if (!writable_) {
    refused_ = true;
    return EACCES;
  }
  auto known = uploaded_.find(effect);
  if (known == uploaded_.end()) {
    std::int16_t id = kNewEffect;
    if (const int error = calls_.upload(fd_.get(), effect, id); error != 0) {
      refused_ = true;
      return error;
    }
    known = uploaded_.emplace(effect, id).first;
  }
  if (const int error = calls_.start(fd_.get(), known->second); error != 0) {
    // A controller that has gone is not one that refuses: a new node is asked afresh.
    if (error != ENODEV) refused_ = true;
    return error;
  }
  return 0;
}

}  // namespace lumiwand::linux_sensors
