#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "motion/linux/SysfsTree.h"

namespace lumiwand::linux_sensors {

// Some drivers block in read for seconds (IIO at low sampling rates, hdaps refreshing). The
// reads run on a worker thread and the caller waits at most the deadline, so the window never
// freezes. A read left running makes later calls answer kBusy at once until it ends: at most
// one worker exists per reader, and it closes its own descriptors when it is done. Its text is
// then handed to the next call, so a sensor slower than the deadline still gives readings.
// The very first read decides whether the blade runs at all, so it may wait longer: one slow
// start-up must not switch the blade off for the whole run.
class BoundedReader {
 public:
  enum class Outcome { kRead, kFailed, kTimedOut, kBusy };
  struct Result {
    Outcome outcome;
    std::vector<std::string> texts;  // one per descriptor, in order, when kRead
  };

  static constexpr std::chrono::milliseconds kFirstReadDeadline{1000};

  explicit BoundedReader(std::chrono::milliseconds deadline)
      : deadline_(deadline), firstDeadline_(std::max(deadline, kFirstReadDeadline)) {}

  Result readAll(std::vector<UniqueFd> files);

  // The state a worker shares with its reader; it outlives whichever of them ends first.
  struct Job;

 private:
  std::chrono::milliseconds deadline_;
  std::chrono::milliseconds firstDeadline_;
  bool firstRead_ = true;
  std::shared_ptr<Job> inFlight_;
};

}  // namespace lumiwand::linux_sensors
