#include "motion/linux/MotionNodeInUse.h"

#include <mutex>

namespace lumiwand::linux_sensors {
namespace {

struct InUse {
  std::mutex mutex;
  std::optional<std::filesystem::path> node;
};

// Never destroyed: the registry that closes its nodes at exit may outlive any static here.
InUse& inUse() {
  static auto* const instance = new InUse;
  return *instance;
}

}  // namespace

void noteMotionNodeOpened(const std::filesystem::path& node) {
  const std::lock_guard lock(inUse().mutex);
  inUse().node = node;
}

void noteMotionNodeClosed(const std::filesystem::path& node) {
  const std::lock_guard lock(inUse().mutex);
  if (inUse().node == node) inUse().node.reset();
}

std::optional<std::filesystem::path> motionNodeInUse() {
  const std::lock_guard lock(inUse().mutex);
  return inUse().node;
}

}  // namespace lumiwand::linux_sensors
