#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "motion/linux/SysfsTree.h"
#include "platform/DeadlineWorker.h"

namespace lumiwand::linux_sensors {

// How long a reading may hold its caller, and how long a reading stays good to hand out.
struct ReadTiming {
  // The most a tick waits for the sensor.
  std::chrono::milliseconds deadline{40};
  // The very first reading decides whether the blade runs at all, so one slow start-up may
  // take longer without switching the blade off for the whole run.
  std::chrono::milliseconds firstDeadline{1000};
  // A reading that finished this recently still stands for the sensor's position, so a
  // sensor a little slower than the deadline gives a reading on every tick.
  std::chrono::milliseconds freshFor{250};
};

// Some drivers block in read for seconds (IIO at low sampling rates, hdaps refreshing). The
// reads run on one long-lived worker thread, one after the other as fast as the sensor
// answers, and the caller waits at most the deadline for its own. When it is late, the
// freshest reading of the same sensor stands in if it finished within freshFor; a reading is
// never handed out as the call's own when it is not. A read stuck for longer than that makes
// later calls answer kBusy at once, and the worker closes the descriptors of every read it
// takes on; a read that nobody got to is closed unread.
class BoundedReader {
 public:
  enum class Outcome {
    kRead,      // this call's own files, read in time
    kRecent,    // an earlier call's reading of the same sensor, finished within freshFor
    kFailed,    // the freshest answer was a read error
    kTimedOut,  // nothing fresh within the deadline
    kBusy,      // a read has been stuck for longer than a reading stays fresh
  };
  struct Result {
    Outcome outcome;
    std::vector<std::string> texts;  // one per descriptor, in order, when kRead or kRecent
  };
  explicit BoundedReader(ReadTiming timing);

  // Reads every descriptor to its end. `source` names the sensor the files belong to; only a
  // reading of the same source may stand in for this one.
  Result readAll(const std::string& source, std::vector<UniqueFd> files);

 private:
  struct Reading {
    std::string source;
    bool ok = false;
    std::vector<std::string> texts;
  };

  Result recentOrTimedOut(const std::string& source) const;

  ReadTiming timing_;
  bool firstRead_ = true;
  DeadlineWorker<Reading> worker_;
};

}  // namespace lumiwand::linux_sensors
