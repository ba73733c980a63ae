#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace lumiwand::testing {

// Generous on purpose: a loaded two-core machine may stall a thread for a long while.
inline constexpr std::chrono::seconds kPollDeadline{10};
inline constexpr std::chrono::milliseconds kPollInterval{5};

// Polls until the condition holds or the deadline passes; answers the last look.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds deadline = kPollDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(kPollInterval);
  }
  return condition();
}

}  // namespace lumiwand::testing
