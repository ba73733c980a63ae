#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "motion/linux/SysfsTree.h"

namespace lumiwand::linux_sensors {

// A motion sensor as the user sees it: what the window calls it, and its line in --sensor list.
struct ListedSensor {
  std::string label;
  std::string description;
};

// Every sensor the drivers of the service name find, in the order a reading tries them (the
// first is the one read). Looks at sysfs only: nothing is opened but a node's own for listing,
// and no node a registry holds is touched.
// Without described, only the labels are filled: the event nodes are left unopened.
std::vector<ListedSensor> findMotionSensors(const SysfsTree& tree, std::string_view serviceName,
                                            bool described = true);

}  // namespace lumiwand::linux_sensors
