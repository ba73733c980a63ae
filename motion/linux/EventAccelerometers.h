#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "motion/linux/EventDeviceKinds.h"
#include "motion/linux/SensorDriver.h"
#include "motion/linux/SysfsTree.h"

// Input-event accelerometers (game controllers' motion sensors, the Wii Remote's accelerometer,
// laptop and tablet sensors that only have an event node), found through sysfs without opening
// anything, so a node the user may not read is still found and fails to open as it should.
namespace lumiwand::linux_sensors {

struct EventAccelerometer {
  std::filesystem::path node;  // e.g. /dev/input/event7 under the tree's root
  std::string nodeName;        // event7
  std::string name;            // the device's own name
  const EventDeviceKind* kind = nullptr;
  long inputNumber = -1;  // the kernel numbers input devices in the order they connect
};

// The accelerometers under the tree, the most recently connected first.
std::vector<EventAccelerometer> findEventAccelerometers(const SysfsTree& tree);

// Whether a --sensor choice names the device: its node's name (event7), a path to the same
// device (the node, a link to it such as /dev/input/by-id/..., a trailing slash allowed), or a
// part of its own name (case-blind).
bool matchesSensorChoice(const EventAccelerometer& device, std::string_view choice);

// As probeEventAccelerometers, only the devices that match the choice.
std::vector<SensorDevice> probeChosenEventAccelerometers(const SysfsTree& tree,
                                                         std::string_view choice);

// What the window calls the device: its own name, escaped.
std::string eventSensorLabel(const EventAccelerometer& device);

// The device's line in --sensor list: node, name, kind, counts per g, whether it can be opened.
std::string describeEventAccelerometer(const EventAccelerometer& device);

}  // namespace lumiwand::linux_sensors
