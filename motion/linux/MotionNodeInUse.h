#pragma once

#include <filesystem>
#include <optional>

// Which input-event node the motion sensor is read from right now, for the parts of the process
// that follow the same physical controller (its button and rumble). Noted by the node when it
// opens and forgotten when it closes; any thread.
namespace lumiwand::linux_sensors {

void noteMotionNodeOpened(const std::filesystem::path& node);
void noteMotionNodeClosed(const std::filesystem::path& node);
// The node open for motion, nullopt when none is.
std::optional<std::filesystem::path> motionNodeInUse();

}  // namespace lumiwand::linux_sensors
