// Input-event accelerometers, probed after the sysfs drivers. Unlike them, a node is not reopened
// for every reading: it stays open in a process-wide pool for as long as its device is found, so
// that successive lookups (one per tick) keep draining the same stream.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "motion/linux/EventAccelerometers.h"
#include "motion/linux/EventNode.h"
#include "motion/linux/SensorDriver.h"

namespace lumiwand::linux_sensors {
namespace {

class EventNodePool {
 public:
  // The nodes for the devices found under root, made for those met for the first time. The
  // devices no longer found under root are let go, and with them their descriptors.
  std::vector<std::shared_ptr<EventNode>> nodesFor(const SysfsTree& tree,
                                                   const std::vector<EventAccelerometer>& found) {
    const std::filesystem::path root = tree.path("");
    const std::lock_guard lock(mutex_);
    std::vector<Entry> kept;
    std::vector<std::shared_ptr<EventNode>> nodes;
    for (const auto& device : found) {
      const std::string key = keyOf(device);
      auto same = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return entry.root == root && entry.key == key;
      });
      auto node = same != entries_.end() && same->node
                      ? std::move(same->node)
                      : std::make_shared<EventNode>(device.node, *device.kind);
      nodes.push_back(node);
      kept.push_back(Entry{root, key, std::move(node)});
    }
    for (auto& entry : entries_) {
      if (entry.root != root && entry.node) kept.push_back(std::move(entry));
    }
    entries_ = std::move(kept);
    return nodes;
  }

 private:
  struct Entry {
    std::filesystem::path root;
    std::string key;
    std::shared_ptr<EventNode> node;
  };

  // A device that reconnects gets a new input number, even when its node's name is reused.
  static std::string keyOf(const EventAccelerometer& device) {
    return device.node.string() + '\n' + std::to_string(device.inputNumber) + '\n' + device.name;
  }

  std::mutex mutex_;
  std::vector<Entry> entries_;
};

EventNodePool& pool() {
  static EventNodePool instance;
  return instance;
}

std::vector<SensorDevice> asSensorDevices(std::vector<std::shared_ptr<EventNode>> nodes) {
  std::vector<SensorDevice> devices;
  for (auto& node : nodes) {
    SensorDevice device;
    device.live = std::move(node);
    devices.push_back(std::move(device));
  }
  return devices;
}

std::string describe(const EventAccelerometer& device) {
  std::string line = device.node.string() + ": \"" + device.name + "\", ";
  line.append(device.kind->label);
  // A node of its own, so that listing never disturbs a pooled one.
  EventNode node(device.node, *device.kind);
  if (const int error = node.open(); error != 0) {
    line.append(", counts per g unknown, cannot be opened: ").append(std::strerror(error));
    return line;
  }
  const auto scale = node.scale();
  line.append(", ").append(std::to_string(static_cast<long>(scale->x))).append(" counts per g");
  line.append(", can be opened");
  return line;
}

}  // namespace

std::vector<SensorDevice> probeEventAccelerometers(const SysfsTree& tree) {
  return asSensorDevices(pool().nodesFor(tree, findEventAccelerometers(tree)));
}

std::vector<SensorDevice> probeChosenEventAccelerometers(const SysfsTree& tree,
                                                         std::string_view choice) {
  auto found = findEventAccelerometers(tree);
  std::erase_if(found, [&](const auto& device) { return !matchesSensorChoice(device, choice); });
  return asSensorDevices(pool().nodesFor(tree, found));
}

std::string describeEventAccelerometers(const SysfsTree& tree) {
  const auto found = findEventAccelerometers(tree);
  if (found.empty()) return "No input-event accelerometer found.\n";
  std::string text;
  for (const auto& device : found) text.append(describe(device)).append("\n");
  return text;
}

}  // namespace lumiwand::linux_sensors
