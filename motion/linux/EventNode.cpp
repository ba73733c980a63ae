#include "motion/linux/EventNode.h"

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <sys/stat.h>

#include <cerrno>

#include "motion/linux/MotionNodeInUse.h"

namespace lumiwand::linux_sensors {
namespace {

// A reading stops draining after this many events and answers the state so far, so a device
// that floods the queue cannot hold the caller. A controller queues a few hundred in 0.1 s.
constexpr int kMaxEventsPerReading = 16384;

}  // namespace

EventNode::EventNode(std::filesystem::path node, const EventDeviceKind& kind)
    : node_(std::move(node)), kind_(&kind) {}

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
  if (const int error = drainLocked(); error != 0) {
    closeLocked();
    return error;
  }
  acceleration.x = libevdev_get_event_value(device_, EV_ABS, kind_->recordXAxis) / scale_.x;
  acceleration.y = libevdev_get_event_value(device_, EV_ABS, kind_->recordYAxis) / scale_.y;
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
}

bool EventNode::stillThereLocked() const {
  // A node that was removed, or made anew for another device, is another file.
  struct stat status {};
  return ::stat(node_.c_str(), &status) == 0 && status.st_dev == fileSystem_ &&
         status.st_ino == inode_;
}

int EventNode::drainLocked() {
  unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
  for (int events = 0; events < kMaxEventsPerReading; ++events) {
    input_event event{};
    const int rc = libevdev_next_event(device_, flags, &event);
    if (rc == LIBEVDEV_READ_STATUS_SUCCESS) continue;
    if (rc == LIBEVDEV_READ_STATUS_SYNC) {
      // The kernel dropped events; libevdev replays the device's state as sync events.
      flags = LIBEVDEV_READ_FLAG_SYNC;
      continue;
    }
    if (rc == -EAGAIN) {
      if (flags == LIBEVDEV_READ_FLAG_SYNC) {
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
