#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>

#include "motion/linux/SysfsTree.h"

// A controller's gamepad node, shared with everyone else who reads it: opened for its events and,
// where allowed, for writing force feedback, never grabbed, so games and the desktop still see
// every button. Only one button is looked at; everything else read is dropped.
namespace lumiwand::linux_sensors {

// One rumble: the two motors' strengths (0..65535; the strong one is the low, heavy motor) and
// how long it lasts.
struct RumbleEffect {
  std::uint16_t strong = 0;
  std::uint16_t weak = 0;
  std::uint16_t lengthMs = 0;
  bool operator==(const RumbleEffect&) const = default;
  bool operator<(const RumbleEffect& other) const {
    return std::tie(strong, weak, lengthMs) < std::tie(other.strong, other.weak, other.lengthMs);
  }
};

// The two force-feedback calls on an open node: upload a rumble (EVIOCSFF; answers the
// effect's id) and start an effect by id (an EV_FF event written). Each answers 0 or an errno
// value. A test puts its own in place where no emulated node takes them.
struct ForceFeedbackCalls {
  std::function<int(int fd, const RumbleEffect& effect, std::int16_t& id)> upload;
  std::function<int(int fd, std::int16_t id)> start;
};
ForceFeedbackCalls kernelForceFeedback();

class GamepadNode {
 public:
  explicit GamepadNode(std::filesystem::path node,
                       ForceFeedbackCalls calls = kernelForceFeedback());
  ~GamepadNode() = default;
  GamepadNode(const GamepadNode&) = delete;
  GamepadNode& operator=(const GamepadNode&) = delete;

  // 0 or an errno value. Falls back to reading alone when writing is refused.
  int open();
  bool isOpen() const { return fd_.valid(); }
  const std::filesystem::path& node() const { return node_; }

  // The presses of `code` queued since the last call, without waiting. 0 or an errno value
  // (ENODEV once the controller has gone; the node is closed then).
  int takePresses(unsigned code, int& presses);

  // Plays an effect, uploading it the first time it is asked for and playing it by its id ever
  // after. 0 or an errno value; once the device refuses, forceFeedbackRefused() stays true and
  // no call reaches it again.
  int play(const RumbleEffect& effect);
  bool forceFeedbackRefused() const { return refused_; }

 private:
  std::filesystem::path node_;
  ForceFeedbackCalls calls_;
  UniqueFd fd_;
  bool writable_ = false;
  bool refused_ = false;
  std::map<RumbleEffect, std::int16_t> uploaded_;
};

}  // namespace lumiwand::linux_sensors
