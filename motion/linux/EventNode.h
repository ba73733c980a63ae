#pragma once

#include <sys/types.h>

#include <filesystem>
#include <mutex>
#include <optional>

#include "motion/linux/EventDeviceKinds.h"
#include "motion/linux/LiveSensor.h"
#include "motion/linux/SysfsTree.h"

struct libevdev;

namespace lumiwand::linux_sensors {

// One input-event node, read through libevdev and kept open between readings until closed. A
// reading drains what the kernel queued without waiting and answers the device's latest state.
// The node is checked on every reading: once it is gone or belongs to another device, the
// descriptor is closed at once and the reading fails, so nothing holds on to a device that left.
class EventNode : public LiveSensor {
 public:
  EventNode(std::filesystem::path node, const EventDeviceKind& kind);
  ~EventNode() override;
  EventNode(const EventNode&) = delete;
  EventNode& operator=(const EventNode&) = delete;

  int open() override;
  int read(RecordAxesG& acceleration) override;
  void close() override;
  bool present() const override;

  // Counts per g of the record's x and y axes, once open.
  struct Scale {
    double x;
    double y;
  };
  std::optional<Scale> scale() const;
  bool isOpen() const;

 private:
  void closeLocked();
  bool stillThereLocked() const;
  int drainLocked();

  mutable std::mutex mutex_;
  std::filesystem::path node_;
  const EventDeviceKind* kind_;
  UniqueFd fd_;
  libevdev* device_ = nullptr;
  Scale scale_{};
  dev_t fileSystem_ = 0;
  ino_t inode_ = 0;
};

}  // namespace lumiwand::linux_sensors
