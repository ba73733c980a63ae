#pragma once

#include <chrono>
#include <optional>

namespace lumiwand {

// Decides when a run of failures is an outage worth a log line, and when it is over. A change
// counts only once it has lasted kSettle, so a sensor that fails every other tick (or a light
// that refuses now and then) writes nothing, and one that flaps around an outage writes at
// most one line when it starts and one when it ends.
class OutageWatch {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  enum class Change { kNone, kStarted, kEnded };

  static constexpr std::chrono::milliseconds kSettle{500};

  // One outcome, at the time it was seen.
  Change note(bool failing, TimePoint now);

  bool inOutage() const { return inOutage_; }

 private:
  bool inOutage_ = false;
  // When the outcomes started to disagree with inOutage_, if they do.
  std::optional<TimePoint> changingSince_;
};

}  // namespace lumiwand
