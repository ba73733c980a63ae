#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "backlight/LightStatus.h"

namespace lumiwand {

// The requests a light controller understands, by method index.
enum class LightMethod : std::uint32_t {
  kReadLevel = 1,    // inputs {0}, outputs {level}
  kSetLevel = 2,     // inputs {0, level}, outputs {dropped}
  kFadeToLevel = 3,  // inputs {0, level, fade ms}, outputs {dropped}
};

// The light controller's scale: 0 is dark, kLightScaleMax is the brightest the device goes.
inline constexpr int kLightScaleMax = 4095;

// Whether the device behind a controller answers its calls, and since when that is so.
struct LightResponsiveness {
  bool answering = true;
  std::chrono::steady_clock::time_point since{};
};

// A keyboard light behind scalar requests: each call names a method, its inputs in order and
// one place per output. Calls come from one thread; a controller may work on its own in the
// background (fades) and must stop that work when closed or destroyed.
class LightController {
 public:
  virtual ~LightController() = default;
  virtual LightStatus callMethod(LightMethod method, std::span<const std::int32_t> inputs,
                                 std::span<std::int32_t> outputs) = 0;
  // Which back-end drives the light and which device, for the curious user.
  virtual std::string name() const = 0;
  // Gives the light back: the level it had before this controller first changed it, then no
  // more work of its own. Waits at most `deadline`; no request follows.
  virtual void close(std::chrono::milliseconds /*deadline*/) {}
  virtual LightResponsiveness responsiveness() const { return {}; }
};

// What an attempt to open the light controller gave: a controller, or why there is none.
struct LightOpenResult {
  std::unique_ptr<LightController> controller;
  bool found = false;  // a keyboard light exists, whether or not it could be opened
  LightStatus status;  // why a found light could not be opened

  static LightOpenResult opened(std::unique_ptr<LightController> c) {
    return {std::move(c), true, {}};
  }
  static LightOpenResult notFound() { return {}; }
  static LightOpenResult refused(LightStatus why) { return {nullptr, true, std::move(why)}; }
};

}  // namespace lumiwand
