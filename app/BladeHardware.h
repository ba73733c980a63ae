#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "platform/BladeColours.h"

namespace lumiwand {

// The process-wide hardware functions the controller calls, gathered so a test can put its own
// sensor and light in their place. system() wires the real ones.
struct BladeHardware {
  std::function<std::int32_t(std::int32_t macType, std::int32_t structSize, std::int32_t* sample)>
      getMotion;
  std::function<int()> getKbBrightness;
  std::function<int(int level, int fadeMs)> setKbBrightness;
  std::function<std::time_t()> now;
  // What the user would call the sensor the last reading came from; empty, or unset, when
  // there is none or it has no name (a replay).
  std::function<std::string()> sensorName;
  // The clock that times outages; the steady clock when unset.
  std::function<std::chrono::steady_clock::time_point()> monotonicNow;
  // The motion sensor's controller, when it is one: the presses of a button (a Linux key code)
  // since the last call, and one rumble (the motors' strengths 0..65535, the length). Either may
  // be empty: no controller to follow.
  std::function<int(unsigned button)> takeButtonPresses;
  std::function<void(std::uint16_t strong, std::uint16_t weak, std::uint16_t lengthMs)> rumble;
  // The controller's light: a level (0..4095) reached over a fade, in the blade's colour where it
  // has one; 1 taken, 0 without a light or busy, -1 failed. Releasing gives its levels back now
  // (the user turned it off). Either may be empty: no light to drive.
  std::function<int(int level, int fadeMs, Rgb colour)> setControllerLight;
  std::function<void()> releaseControllerLight;
  // Held for as long as the hardware is in use; when the last copy goes, the keyboard light is
  // given back to the user. Empty for hardware that needs no giving back.
  std::shared_ptr<void> lease;

  // The real hardware. `log` takes the light's health lines (silent or refusing, then back).
  // The controller that holds it must go before the desktop's machinery does (the light's
  // D-Bus calls run on it): that is when the light gets its start level back.
  static BladeHardware system(std::function<void(const std::string&)> log);

  // Now on monotonicNow, or on the steady clock when it is unset.
  std::chrono::steady_clock::time_point steadyNow() const;
};

}  // namespace lumiwand
