#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backlight/LedDevice.h"

namespace lumiwand::testing {

// What an in-memory LED saw and what it answers; shared so a test keeps it after the worker
// took the device. Every member is guarded by `mutex`.
struct FakeLedState {
  using Clock = std::chrono::steady_clock;

  struct Call {
    bool isWrite;
    int level;  // written, or what the read answered
    Clock::time_point at;
  };

  std::mutex mutex;
  std::condition_variable opened;
  int level = 0;
  bool held = false;                     // while true, every call waits for release()
  std::deque<LightStatus> nextStatuses;  // answered in order, then success
  LightStatus always;                    // answered once nextStatuses is empty
  std::vector<Call> calls;

  void hold() {
    std::lock_guard lock(mutex);
    held = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      held = false;
    }
    opened.notify_all();
  }
  int currentLevel() {
    std::lock_guard lock(mutex);
    return level;
  }
  std::vector<Call> seen() {
    std::lock_guard lock(mutex);
    return calls;
  }
  std::size_t callCount() {
    std::lock_guard lock(mutex);
    return calls.size();
  }
  void answerAlways(LightStatus status) {
    std::lock_guard lock(mutex);
    always = std::move(status);
  }
};

class FakeLedDevice final : public LedDevice {
 public:
  FakeLedDevice(std::shared_ptr<FakeLedState> state, int maxBrightness)
      : state_(std::move(state)), maxBrightness_(maxBrightness) {}

  int maxBrightness() const override { return maxBrightness_; }
  std::string name() const override { return "fake led"; }

  LightStatus read(int& deviceLevel) override {
    std::unique_lock lock(state_->mutex);
    state_->opened.wait(lock, [&] { return !state_->held; });
    LightStatus status = next();
    if (status.ok()) deviceLevel = state_->level;
    state_->calls.push_back({false, state_->level, FakeLedState::Clock::now()});
    return status;
  }

  LightStatus write(int deviceLevel) override {
    std::unique_lock lock(state_->mutex);
    state_->opened.wait(lock, [&] { return !state_->held; });
    LightStatus status = next();
    if (status.ok()) state_->level = deviceLevel;
    state_->calls.push_back({true, deviceLevel, FakeLedState::Clock::now()});
    return status;
  }

 private:
  LightStatus next() {
    if (state_->nextStatuses.empty()) return state_->always;
    LightStatus status = state_->nextStatuses.front();
    state_->nextStatuses.pop_front();
    return status;
  }

  std::shared_ptr<FakeLedState> state_;
  int maxBrightness_;
};

}  // namespace lumiwand::testing
