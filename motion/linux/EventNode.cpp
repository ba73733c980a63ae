#include "motion/linux/EventNode.h"

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "motion/linux/MotionNodeInUse.h"

namespace lumiwand::linux_sensors {
namespace {

// A reading stops draining after this many events and answers the state so far, so a device
// that floods the queue cannot hold the caller. A controller queues a few hundred in 0.1 s.
constexpr int kMaxEventsPerReading = 16384;

// Set (to anything) in the environment, readings take the state at their instant, as they did
// before frames were chosen: only the jolt-recall benchmark sets it, to measure both ways.
constexpr const char* kInstantReadingVariable = "LUMIWAND_INSTANT_EVENT_READING";

bool instantReadingAsked() {
  // Read once per node, when the pool makes it, never concurrently with a change of environment.
  return std::getenv(kInstantReadingVariable) != nullptr;  // NOLINT(concurrency-mt-unsafe)
}

}  // namespace

EventNode::EventNode(std::filesystem::path node, const EventDeviceKind& kind)
    : node_(std::move(node)), kind_(&kind), instantReading_(instantReadingAsked()) {}

EventNode::~EventNode() {
  const std::lock_guard lock(mutex_);
  closeLocked();
}

int EventNode::open() {
  const std::lock_guard lock(mutex_);
  if (device_ != nullptr) return 0;
  // Never blocking: a reading drains what is queued and goes on.
  UniqueFd fd(::open(node_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return errno;
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return errno;
  libevdev* device = nullptr;
  if (const int rc = libevdev_new_from_fd(fd.get(), &device); rc < 0) return -rc;
  const auto axisScale = [&](unsigned axis) -> std::optional<double> {
    const input_absinfo* info = libevdev_get_abs_info(device, axis);
    if (info == nullptr) return std::nullopt;
    return countsPerG(*kind_, info->resolution, info->maximum);
  };
  const auto x = axisScale(kind_->recordXAxis);
  const auto y = axisScale(kind_->recordYAxis);
  if (!x || !y) {
    // What sysfs promised is not what the device answers: not an accelerometer we can read.
    libevdev_free(device);
    return ENODEV;
  }
  fd_ = std::move(fd);
  device_ = device;
  scale_ = {*x, *y};
  fileSystem_ = status.st_dev;
  inode_ = status.st_ino;
  noteMotionNodeOpened(node_);
  return 0;
}

int EventNode::read(RecordAxesG& acceleration) {
  const std::lock_guard lock(mutex_);
  if (device_ == nullptr) return EBADF;
  if (!stillThereLocked()) {
    closeLocked();
    return ENODEV;
  }
  // The first reading has nothing to be far from: it is the device's state.
  FarthestFrame choice(previous_.value_or(currentLocked()));
  if (const int error = drainLocked(choice); error != 0) {
    closeLocked();
    return error;
  }
  acceleration =
      instantReading_ || !previous_ ? currentLocked() : choice.chosen().value_or(currentLocked());
  previous_ = acceleration;
  return 0;
}

void EventNode::close() {
  const std::lock_guard lock(mutex_);
  closeLocked();
}

bool EventNode::present() const {
  const std::lock_guard lock(mutex_);
  if (device_ != nullptr) return stillThereLocked();
  struct stat status {};
  return ::stat(node_.c_str(), &status) == 0;
}

std::optional<EventNode::Scale> EventNode::scale() const {
  const std::lock_guard lock(mutex_);
  if (device_ == nullptr) return std::nullopt;
  return scale_;
}

bool EventNode::isOpen() const {
  const std::lock_guard lock(mutex_);
  return device_ != nullptr;
}

void EventNode::closeLocked() {
  if (device_ != nullptr) {
    libevdev_free(device_);
    noteMotionNodeClosed(node_);
  }
  device_ = nullptr;
  fd_ = UniqueFd();
  previous_.reset();
}

RecordAxesG EventNode::currentLocked() const {
  return {libevdev_get_event_value(device_, EV_ABS, kind_->recordXAxis) / scale_.x,
          libevdev_get_event_value(device_, EV_ABS, kind_->recordYAxis) / scale_.y};
}

bool EventNode::stillThereLocked() const {
  // A node that was removed, or made anew for another device, is another file.
  struct stat status {};
  return ::stat(node_.c_str(), &status) == 0 && status.st_dev == fileSystem_ &&
         status.st_ino == inode_;
}

int EventNode::drainLocked(FarthestFrame& choice) {
  unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
  for (int events = 0; events < kMaxEventsPerReading; ++events) {
    input_event event{};
    const int rc = libevdev_next_event(device_, flags, &event);
    if (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
      // libevdev has applied the frame's events by the time it hands out its report.
      if (event.type == EV_SYN && event.code == SYN_REPORT) choice.offer(currentLocked());
      continue;
    }
    if (rc == LIBEVDEV_READ_STATUS_SYNC) {
      // The kernel dropped events; libevdev replays the device's state as sync events.
      flags = LIBEVDEV_READ_FLAG_SYNC;
      continue;
    }
    if (rc == -EAGAIN) {
      if (flags == LIBEVDEV_READ_FLAG_SYNC) {
        // Resynchronised: the state libevdev fetched is the one sure frame after the drop.
        choice.offer(currentLocked());
        flags = LIBEVDEV_READ_FLAG_NORMAL;
        continue;
      }
      return 0;
    }
    return -rc;
  }
  return 0;
}

}  // namespace lumiwand::linux_sensors
