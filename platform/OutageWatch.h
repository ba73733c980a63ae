#pragma once

#include <chrono>
#include <optional>

namespace lumiwand {

// Decides when a run of failures is an outage worth a log line, and when it is over: the one
// settling for every part that reports its health, the motion sensor (SensorInUse) and the
// keyboard light (KbLightClient). A change counts only once it has lasted kSettle, so a part
// that fails every other call writes nothing, and one that flaps around an outage writes at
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
