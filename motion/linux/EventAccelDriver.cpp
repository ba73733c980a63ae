// Input-event accelerometers, probed after the sysfs drivers. Unlike them, a node is not reopened
// for every reading: whoever keeps the devices a probe found (the registry) keeps their nodes,
// and the node of the sensor in use stays open between readings. A later probe answers the same
// node for the same device, so the stream it drains is never opened twice.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "motion/linux/EventAccelerometers.h"
#include "motion/linux/EventNode.h"
#include "motion/linux/SensorDriver.h"
#include "platform/Text.h"

namespace lumiwand::linux_sensors {
namespace {

// The nodes that someone still holds, by device. It never keeps a node alive itself: a node
// closes when the last holder lets it go, whatever this index says.
class EventNodeIndex {
 public:
  // The nodes for the devices found under root: the one still held for a device met before,
  // a new (closed) one for a device met for the first time.
  std::vector<std::shared_ptr<EventNode>> nodesFor(const SysfsTree& tree,
                                                   const std::vector<EventAccelerometer>& found) {
    const std::filesystem::path root = tree.path("");
    const std::lock_guard lock(mutex_);
    std::erase_if(entries_, [](const Entry& entry) { return entry.node.expired(); });
    std::vector<std::shared_ptr<EventNode>> nodes;
    for (const auto& device : found) {
      const std::string key = keyOf(device);
      auto same = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return entry.root == root && entry.key == key;
      });
      std::shared_ptr<EventNode> node = same != entries_.end() ? same->node.lock() : nullptr;
      if (!node) {
        node = std::make_shared<EventNode>(device.node, *device.kind);
        entries_.push_back(Entry{root, key, node});
      }
      nodes.push_back(std::move(node));
    }
    return nodes;
  }

 private:
  struct Entry {
    std::filesystem::path root;
    std::string key;
    std::weak_ptr<EventNode> node;
  };

  // A device that reconnects gets a new input number, even when its node's name is reused.
  static std::string keyOf(const EventAccelerometer& device) {
    return device.node.string() + '\n' + std::to_string(device.inputNumber) + '\n' + device.name;
  }

  std::mutex mutex_;
  std::vector<Entry> entries_;
};

EventNodeIndex& heldNodes() {
  static EventNodeIndex instance;
  return instance;
}

std::vector<SensorDevice> asSensorDevices(const std::vector<EventAccelerometer>& found,
                                          std::vector<std::shared_ptr<EventNode>> nodes) {
  std::vector<SensorDevice> devices;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    SensorDevice device;
    device.live = std::move(nodes[i]);
    device.label = eventSensorLabel(found[i]);
    devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace

std::string eventSensorLabel(const EventAccelerometer& device) {
  // One that names itself nothing is called by its node.
  return escapeControlCharacters(device.name.empty() ? device.nodeName : device.name);
}

std::string describeEventAccelerometer(const EventAccelerometer& device) {
  // The name is the device's own text: it must not reach the terminal as escape sequences or
  // forge a line of the list.
  std::string line = escapeControlCharacters(device.node.string()) + ": \"" +
                     escapeControlCharacters(device.name) + "\", ";
  line.append(device.kind->label);
  // A node of its own, so that listing never disturbs one in use.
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

std::vector<SensorDevice> probeEventAccelerometers(const SysfsTree& tree) {
  const auto found = findEventAccelerometers(tree);
  return asSensorDevices(found, heldNodes().nodesFor(tree, found));
}

std::vector<SensorDevice> probeChosenEventAccelerometers(const SysfsTree& tree,
                                                         std::string_view choice) {
  auto found = findEventAccelerometers(tree);
  std::erase_if(found, [&](const auto& device) { return !matchesSensorChoice(device, choice); });
  return asSensorDevices(found, heldNodes().nodesFor(tree, found));
}

}  // namespace lumiwand::linux_sensors
