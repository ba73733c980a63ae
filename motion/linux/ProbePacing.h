#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace lumiwand::linux_sensors {

// The longest a newly connected device may wait to be found while another one answers. A probe
// lists /sys/class/input and reads a few attributes per node, which costs far more than a
// reading and runs on the window's thread, so it is never made on every tick.
inline constexpr std::chrono::milliseconds kProbeInterval{1000};

// When a registry may look for devices again: at once when told that what it found is out of
// date (the device in use left; a hot-plug watch would say so too), else once the interval has
// passed since the last probe.
class ProbePacing {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit ProbePacing(
      Clock clock = [] { return std::chrono::steady_clock::now(); },
      std::chrono::milliseconds interval = kProbeInterval)
      : clock_(std::move(clock)), interval_(interval) {}

  bool due() const { return !lastProbe_ || clock_() - *lastProbe_ >= interval_; }
  void probed() { lastProbe_ = clock_(); }
  void expire() { lastProbe_.reset(); }

 private:
  Clock clock_;
  std::chrono::milliseconds interval_;
  std::optional<std::chrono::steady_clock::time_point> lastProbe_;
};

}  // namespace lumiwand::linux_sensors
