/*
 * Collects lines under a mutex and passes them on in queueing order, swapping the batch out first
 * so that `warn_` runs without the lock.
 */
#include "sound/WarningQueue.h"

#include "platform/OneLine.h"

namespace lumiwand::sound {

void WarningQueue::warnNow(const std::string& line) const {
  if (warn_) warn_(line);
}

void WarningQueue::queue(const std::string& line) {
  {
    std::lock_guard lock(mutex_);
    lines_.push_back(oneLine(line));
  }
  // Set after the push: set before it, a deliver in between could clear the flag and leave the
  // line waiting.
  waiting_.store(true);
}

void WarningQueue::deliver() {
  if (!waiting_.exchange(false)) return;
  std::vector<std::string> lines;
  {
    std::lock_guard lock(mutex_);
    lines.swap(lines_);
  }
  for (const std::string& line : lines) warnNow(line);
}

}  // namespace lumiwand::sound
