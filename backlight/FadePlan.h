#pragma once

#include <chrono>
#include <vector>

namespace lumiwand {

// Keyboard LEDs have no fade of their own, so fades are a series of writes.
inline constexpr int kMaxFadeStepsPerSecond = 60;

struct FadeStep {
  std::chrono::milliseconds at;  // since the fade began
  int deviceLevel;
};

// The writes of a fade from one device level to another: evenly spread over the duration,
// the first at once and the last when the time is up, no more than kMaxFadeStepsPerSecond,
// and never two with the same level (a device with few levels gets few writes). A single step
// toward brighter is written at once, toward darker when the time is up. An empty plan means
// there is nothing to change.
std::vector<FadeStep> planFade(int fromLevel, int toLevel, std::chrono::milliseconds duration);

}  // namespace lumiwand
