#pragma once

#include <cstdint>
#include <optional>

namespace lumiwand {

// The window's glow over time, following the keyboard-light requests: each request fades in a
// straight line from the level shown at that moment to its target over its fade time, and cuts
// the running fade short, as the light does. A request toward the target a running fade is
// already heading to, that would end later, leaves the running fade alone.
//
// Unlike the keyboard, a screen must not flash more than three times a second (WCAG 2.3.1). A
// rise that comes sooner than kMinFlashSpacingMs after the last shown one keeps what is lit lit
// instead: the glow holds until the next flash may start, and a fall asked for meanwhile waits
// for that moment.
class GlowModel {
 public:
  using Millis = std::int64_t;
  // The level of a full flash; levels above it show as full.
  static constexpr int kFullLevel = 4079;
  // Three flashes in any one second at most: starts at least a third of a second apart.
  static constexpr Millis kMinFlashSpacingMs = 334;

  void request(Millis now, int level, int fadeMs);

  // The level shown at a moment no earlier than the last request, on the light's scale.
  int levelAt(Millis now) const;
  // 0..1 of a full flash.
  double brightnessAt(Millis now) const;
  // Whether the glow still changes after this moment, so a view knows when to stop redrawing.
  bool movingAt(Millis now) const;

 private:
  struct Fade {
    Millis start = 0;
    int from = 0;
    int to = 0;
    Millis duration = 0;
    Millis end() const { return start + duration; }
    int levelAt(Millis now) const;
  };

  Fade fade_{};
  std::optional<Millis> lastFlashStart_;
  Millis holdUntil_ = 0;           // no fall starts before this
  std::optional<Fade> afterHold_;  // the fall asked for during a hold
};

}  // namespace lumiwand
