#include "app/ControllerInHand.h"

#include <chrono>
#include <string>
#include <utility>

#include "app/RumblePlan.h"
#include "backlight/LightResult.h"

namespace lumiwand {
namespace {

// Well under a tick, so a press is answered before the next reading; the node is drained
// without waiting, so each poll costs one read that finds nothing.
constexpr std::chrono::milliseconds kButtonPollInterval{20};

}  // namespace

ControllerInHand::ControllerInHand(Desktop& desktop, const BladeHardware& hardware)
    : desktop_(desktop), hardware_(hardware) {}

void ControllerInHand::watchButton(std::function<void()> pressed) {
  if (!hardware_.takeButtonPresses) return;
  pressed_ = std::move(pressed);
  buttonTimer_ = desktop_.scheduleRepeatingTimer(kButtonPollInterval, [this] { pollButton(); });
}

void ControllerInHand::pollButton() {
  const unsigned button = desktop_.controllerPowerButton();
  if (button == kNoControllerButton) return;
  for (int presses = hardware_.takeButtonPresses(button); presses > 0; --presses) pressed_();
}

void ControllerInHand::rumble(const TickResult& tick, const FlashPlan& flash) {
  if (!hardware_.rumble || !desktop_.controllerRumbleWanted()) return;
  const RumblePlan plan = rumblePlan(tick.impact, flash);
  if (plan.play) hardware_.rumble(plan.strong, plan.weak, plan.lengthMs);
}

void ControllerInHand::light(int level, int fadeMs, bool bladeOn) {
  if (!hardware_.setControllerLight) return;
  if (!desktop_.controllerLightWanted()) {
    // Turned off: the light gets its own levels back now, not at the end of the run.
    if (lit_ && hardware_.releaseControllerLight) hardware_.releaseControllerLight();
    lit_ = false;
    return;
  }
  lit_ = true;
  const auto request = glow_.follow(hardware_.steadyNow(), level, fadeMs, bladeOn);
  if (!request) return;
  const int result =
      hardware_.setControllerLight(request->level, request->fadeMs, desktop_.bladeColour());
  // No controller light (most machines) or a busy one: nothing worth a line every tick.
  if (result == kLightUnavailable) return;
  desktop_.logEvent("controller-light " + std::to_string(request->level) + " " +
                    std::to_string(request->fadeMs) + " -> " + std::to_string(result));
}

}  // namespace lumiwand
