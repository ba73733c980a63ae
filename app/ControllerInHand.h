#pragma once

#include <functional>
#include <memory>

#include "app/BladeHardware.h"
#include "app/ControllerGlow.h"
#include "app/TickMath.h"
#include "platform/Desktop.h"

namespace lumiwand {

// The game controller in the user's hand, when the motion sensor is one: its power button works
// the power control, blade on or off; it rumbles after a strike or hit; its light follows the
// keyboard light's requests, over a glow while the blade is on. Each as far as the user allows.
class ControllerInHand {
 public:
  // `hardware` is the controller's own and outlives this.
  ControllerInHand(Desktop& desktop, const BladeHardware& hardware);

  // Polls the power button, when there is one to follow, and calls `pressed` once per press.
  void watchButton(std::function<void()> pressed);
  void rumble(const TickResult& tick, const FlashPlan& flash);
  // After each keyboard-light request and each switch of the power.
  void light(int level, int fadeMs, bool bladeOn);

 private:
  void pollButton();

  Desktop& desktop_;
  const BladeHardware& hardware_;
  std::function<void()> pressed_;
  std::unique_ptr<Timer> buttonTimer_;
  ControllerGlow glow_;
  bool lit_ = false;  // the light was asked for since the user allowed it
};

}  // namespace lumiwand
