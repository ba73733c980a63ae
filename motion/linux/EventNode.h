#pragma once

#include <sys/types.h>

#include <filesystem>
#include <mutex>
#include <optional>

#include "motion/linux/EventDeviceKinds.h"
#include "motion/linux/FarthestFrame.h"
#include "motion/linux/LiveSensor.h"
#include "motion/linux/SysfsTree.h"

struct libevdev;

namespace lumiwand::linux_sensors {

// One input-event node, read through libevdev and kept open between readings until closed. A
// reading drains what the kernel queued without waiting and answers, of the frames completed
// since the previous reading, the one farthest from that reading (FarthestFrame.h): a strike
// shorter than the time between two readings is kept. With no new frame it answers the device's
// state. The node is checked on every reading: once it is gone or belongs to another device, the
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
  // Drains the queue into choice, one offer per completed frame and one for a resynchronised
  // state; answers an errno, 0 when the queue is empty or the reading's share is drained.
  int drainLocked(FarthestFrame& choice);
  RecordAxesG currentLocked() const;

  mutable std::mutex mutex_;
  std::filesystem::path node_;
  const EventDeviceKind* kind_;
  UniqueFd fd_;
  libevdev* device_ = nullptr;
  Scale scale_{};
  dev_t fileSystem_ = 0;
  ino_t inode_ = 0;
  std::optional<RecordAxesG> previous_;  // the last reading answered, while open
  // The state at the reading's instant instead of the farthest frame: how readings were taken
  // before, kept so a benchmark can measure both on the same build.
  bool instantReading_;
};

}  // namespace lumiwand::linux_sensors
