#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "motion/linux/SysfsTree.h"

namespace lumiwand::linux_sensors {

// Some drivers block in read for seconds (IIO at low sampling rates, hdaps refreshing). The
// reads run on a worker thread and the caller waits at most the deadline, so the window never
// freezes. A read left running makes later calls answer kBusy at once until it ends: at most
// one worker exists per reader, and it closes its own descriptors when it is done.
class BoundedReader {
 public:
  enum class Outcome { kRead, kFailed, kTimedOut, kBusy };
  struct Result {
    Outcome outcome;
    std::vector<std::string> texts;  // one per descriptor, in order, when kRead
  };

  explicit BoundedReader(std::chrono::milliseconds deadline) : deadline_(deadline) {}

  Result readAll(std::vector<UniqueFd> files);

  // The state a worker shares with its reader; it outlives whichever of them ends first.
  struct Job;

 private:
  std::chrono::milliseconds deadline_;
  std::shared_ptr<Job> inFlight_;
};

}  // namespace lumiwand::linux_sensors
