#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace lumiwand::sound {

// Lines found on any thread, handed to `warn` on the thread that delivers them. The flag spares
// the deliverer the mutex on every call while there is nothing to deliver.
class WarningQueue {
 public:
  explicit WarningQueue(std::function<void(const std::string&)> warn) : warn_(std::move(warn)) {}

  // At once, on the caller's thread.
  void warnNow(const std::string& line) const;
  // From any thread; the line is flattened onto one line.
  void queue(const std::string& line);
  void deliver();

 private:
  std::function<void(const std::string&)> warn_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::atomic<bool> waiting_{false};
};

}  // namespace lumiwand::sound
