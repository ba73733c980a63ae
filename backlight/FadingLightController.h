#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "backlight/FadePlan.h"
#include "backlight/LedDevice.h"
#include "backlight/LightController.h"

namespace lumiwand {

// A light controller over one LED without a hardware fade. Reads and sets happen on the
// caller's thread; a fade makes its first write there too (so the caller learns whether the
// device took it, and a fade cut short at once still shows) and leaves the rest to a worker
// thread, so the caller never waits for a fade. Any new set or fade cuts a running fade short.
class FadingLightController final : public LightController {
 public:
  explicit FadingLightController(std::unique_ptr<LedDevice> device);
  ~FadingLightController() override;

  FadingLightController(const FadingLightController&) = delete;
  FadingLightController& operator=(const FadingLightController&) = delete;

  LightStatus callMethod(LightMethod method, std::span<const std::int32_t> inputs,
                         std::span<std::int32_t> outputs) override;
  std::string name() const override;

 private:
  using Clock = std::chrono::steady_clock;

  LightStatus readLevel(std::int32_t& level);
  LightStatus setLevel(int level);
  LightStatus fadeTo(int level, int fadeMs);
  // Drops the running fade; the caller holds deviceMutex_.
  void cancelFade();
  void runWorker();
  // Makes the fade's next due write; called with `state` locked, returns with it locked.
  void writeNextStep(std::unique_lock<std::mutex>& state);

  std::unique_ptr<LedDevice> device_;
  // One device call at a time. Always taken before stateMutex_, never after it.
  std::mutex deviceMutex_;
  std::mutex stateMutex_;
  std::condition_variable wake_;
  std::vector<FadeStep> plan_;
  std::size_t nextStep_ = 0;
  Clock::time_point fadeStart_;
  std::uint64_t generation_ = 0;  // bumped by every request that cuts a fade short
  bool stopping_ = false;
  std::thread worker_;  // declared last: it starts once everything it uses exists
};

}  // namespace lumiwand
