#pragma once

#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace lumiwand::qt {

// How often the watch looks while it waits, and how many looks after a change in the folder
// still probe: a node can come a moment before its device's sysfs entries are complete.
inline constexpr std::chrono::milliseconds kArrivalLookInterval{1000};
inline constexpr int kProbesAfterChange = 3;

// Waits for a motion sensor to appear while the app runs without one (a controller switched on
// after the start). Once a second it looks at the input nodes' folder, which costs one stat;
// only when the folder changed does it ask `find` (a probe of sysfs) for the sensor a reading
// would use now, and when one is there hands its name to `arrived` and stops watching.
//
// A look rather than an inotify watch: the folder need not exist yet (a container, a machine
// with no input device at all), and it reads the same through a testbed's path redirection.
class SensorArrivalWatch {
 public:
  using Find = std::function<std::string()>;
  using Arrived = std::function<void(const std::string& name)>;

  SensorArrivalWatch(std::filesystem::path inputNodes, Find find, Arrived arrived,
                     std::chrono::milliseconds interval = kArrivalLookInterval);

  // Starts or stops waiting; the folder as it is now is the one a change is measured against.
  void setWatching(bool watching);
  bool watching() const { return timer_.isActive(); }

 private:
  struct Stamp {
    bool exists = false;
    std::uintmax_t inode = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const Stamp&) const = default;
  };

  Stamp stamp() const;
  void look();

  std::filesystem::path inputNodes_;
  Find find_;
  Arrived arrived_;
  QTimer timer_;
  Stamp last_;
  int probesLeft_ = 0;
};

}  // namespace lumiwand::qt
