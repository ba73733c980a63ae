#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// The controller's light following the keyboard light's requests: the same rise and fall, on top
// of a glow that shows the blade is on; dark while it is off. Like the window's glow, it flashes
// no more than three times a second: a rise that comes too soon after the last one is left out,
// and the light goes on with the fall it is in.
namespace lumiwand {

// The level the controller glows at while the blade is on and nothing flashes: a quarter of
// full, so a flash still has most of the light bar's range to rise through.
inline constexpr int kControllerRestLevel = 1024;

struct ControllerLightRequest {
  int level = 0;
  int fadeMs = 0;
  bool operator==(const ControllerLightRequest&) const = default;
};

// A keyboard-light level on the controller: the rest level plus the same share of what is left
// above it while the blade is on; dark while it is off.
int controllerLightLevel(int keyboardLevel, bool bladeOn);

class ControllerGlow {
 public:
  using Clock = std::chrono::steady_clock;

  // What to ask of the controller's light for a keyboard-light request, or nothing for a flash
  // that would come too soon.
  std::optional<ControllerLightRequest> follow(Clock::time_point now, int keyboardLevel, int fadeMs,
                                               bool bladeOn);

 private:
  std::optional<Clock::time_point> lastRise_;
  int lastLevel_ = 0;
};

}  // namespace lumiwand
