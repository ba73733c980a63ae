#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>

namespace lumiwand {

// The process-wide hardware functions the controller calls, gathered so a test can put its own
// sensor and light in their place. system() wires the real ones.
struct BladeHardware {
  std::function<std::int32_t(std::int32_t macType, std::int32_t structSize, std::int32_t* sample)>
      getMotion;
  std::function<int()> getKbBrightness;
  std::function<int(int level, int fadeMs)> setKbBrightness;
  std::function<std::time_t()> now;
  // The clock that times outages; the steady clock when unset.
  std::function<std::chrono::steady_clock::time_point()> monotonicNow;

  static BladeHardware system();
};

}  // namespace lumiwand
