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
// freezes. One long-lived worker serves every read, so a tick costs no thread start-up. A read
// left running makes later calls answer kBusy at once until it ends, and the worker closes its
// own descriptors when it is done. Its text is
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

  ~BoundedReader();
  BoundedReader(const BoundedReader&) = delete;
  BoundedReader& operator=(const BoundedReader&) = delete;

  Result readAll(std::vector<UniqueFd> files);

  // The state a worker shares with its reader; it outlives whichever of them ends first.
  struct Job;
  struct Worker;

 private:
  std::chrono::milliseconds deadline_;
  std::chrono::milliseconds firstDeadline_;
  bool firstRead_ = true;
  std::shared_ptr<Job> inFlight_;
  std::shared_ptr<Worker> worker_;  // started by the first read
};

}  // namespace lumiwand::linux_sensors
