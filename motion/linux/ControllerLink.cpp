/*
 * Keeps the gamepad, LEDs and rumble state in step with whichever motion node is open. Button
 * polls and rumbles call follow first, which does nothing until that node changes, then drops all
 * it held and looks up the new controller's parts. Reads and effects afterwards go to the gamepad
 * node it opened.
 */
#include "motion/linux/ControllerLink.h"

#include <cstring>

#include "motion/linux/ControllerParts.h"
#include "motion/linux/MotionNodeInUse.h"
#include "motion/linux/SysfsTree.h"

namespace lumiwand::linux_sensors {
namespace {

// The node is ROOT/dev/input/eventN: the tree it was found in is three folders up.
std::filesystem::path treeRootOf(const std::filesystem::path& node) {
  return node.parent_path().parent_path().parent_path();
}

}  // namespace

ControllerLink::ControllerLink(NodeInUse nodeInUse)
    : nodeInUse_(nodeInUse ? std::move(nodeInUse) : NodeInUse(motionNodeInUse)) {}

void ControllerLink::say(const std::string& line) const {
  if (log_) log_(line);
}

void ControllerLink::follow() {
  const auto current = nodeInUse_();
  if (current == motionNode_) return;
  // Noted before the lookup, so a node without parts, or a gamepad that fails to open, is not
  // tried again on each call; only a change of node brings another try.
  motionNode_ = current;
  if (gamepad_) say("Controller let go: " + gamepad_->node().string());
  gamepad_.reset();
  leds_.clear();
  rumbleOffered_ = false;
  refusalTold_ = false;
  if (!current) return;
  const auto parts =
      findControllerParts(SysfsTree(treeRootOf(*current)), current->filename().string());
  if (!parts) return;
  // The LEDs are taken before the gamepad checks, so they stay known when there is no gamepad or
  // it cannot be opened.
  for (const auto& led : parts->leds) leds_.push_back(led.folder);
  if (!parts->gamepad) return;
  auto gamepad = std::make_unique<GamepadNode>(parts->gamepad->node);
  if (const int error = gamepad->open(); error != 0) {
    say("Controller buttons unavailable: " + parts->gamepad->node.string() + ": " +
        std::strerror(error));
    return;
  }
  rumbleOffered_ = parts->gamepad->rumble;
  say("Controller found: " + parts->gamepad->node.string() +
      (rumbleOffered_ ? " (buttons, rumble)" : " (buttons)"));
  gamepad_ = std::move(gamepad);
}

int ControllerLink::takePresses(unsigned code) {
  follow();
  if (!gamepad_ || !gamepad_->isOpen()) return 0;
  int presses = 0;
  if (gamepad_->takePresses(code, presses) != 0) {
    // Gone: the motion node goes with it, and the next controller is found afresh.
    say("Controller let go: " + gamepad_->node().string());
    // motionNode_ is kept, so the gamepad is not reopened until the motion node changes.
    gamepad_.reset();
  }
  return presses;
}

void ControllerLink::rumble(const RumbleEffect& effect) {
  follow();
  if (!gamepad_ || !rumbleOffered_ || gamepad_->forceFeedbackRefused()) return;
  const int error = gamepad_->play(effect);
  // Other errors stay silent; a refusal is told once per motion node, as follow clears the flag.
  if (error != 0 && gamepad_->forceFeedbackRefused() && !refusalTold_) {
    refusalTold_ = true;
    say("Controller refuses rumble, not asked again: " + gamepad_->node().string() + ": " +
        std::strerror(error));
  }
}

std::optional<std::filesystem::path> ControllerLink::gamepadNode() const {
  if (!gamepad_) return std::nullopt;
  return gamepad_->node();
}

ControllerLink& processControllerLink() {
  static ControllerLink instance;
  return instance;
}

}  // namespace lumiwand::linux_sensors
