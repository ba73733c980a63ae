#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "motion/linux/GamepadNode.h"

// The controller the motion sensor belongs to, followed from the node in use: its gamepad node is
// opened when a controller's motion node is, and let go when that one closes (unplugged, or
// another sensor took over), so a controller that comes back is found again. Called on one
// thread (the run loop).
namespace lumiwand::linux_sensors {

class ControllerLink {
 public:
  using Log = std::function<void(const std::string&)>;
  using NodeInUse = std::function<std::optional<std::filesystem::path>()>;

  // `nodeInUse` answers the motion node open now (motionNodeInUse by default).
  explicit ControllerLink(NodeInUse nodeInUse = {});

  void setLog(Log log) { log_ = std::move(log); }

  // The presses of a button (a Linux key code) since the last call; 0 without a controller.
  int takePresses(unsigned code);
  // One rumble on the controller, where it offers one; otherwise nothing.
  void rumble(const RumbleEffect& effect);

  // The gamepad node followed now, for tests and diagnostics.
  std::optional<std::filesystem::path> gamepadNode() const;
  // The LEDs (sysfs folders, in name order) of the controller followed now; empty for none.
  const std::vector<std::filesystem::path>& leds() const { return leds_; }

  // Catches up with the motion node in use: lets the last controller go when it closed and
  // finds the next one's parts. Every call above does this first.
  void follow();

 private:
  void say(const std::string& line) const;

  NodeInUse nodeInUse_;
  Log log_;
  std::optional<std::filesystem::path> motionNode_;
  std::unique_ptr<GamepadNode> gamepad_;
  std::vector<std::filesystem::path> leds_;
  bool rumbleOffered_ = false;
  bool refusalTold_ = false;
};

// The process's link, used by the hardware functions the controller calls.
ControllerLink& processControllerLink();

}  // namespace lumiwand::linux_sensors
