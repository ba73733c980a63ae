#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backlight/FadePlan.h"
#include "backlight/LedDevice.h"
#include "backlight/LightController.h"
#include "backlight/SharedLightLevel.h"

namespace lumiwand {

// How the worker paces a device that stops answering.
struct LightPacing {
  // A call still running after this long counts as unanswered: requests are refused as busy
  // instead of piling up behind it.
  std::chrono::milliseconds stalledCall{500};
  // After a call that got no answer the device is left alone this long, twice as long after
  // each further silence, up to longestBackOff.
  std::chrono::milliseconds firstBackOff{1000};
  std::chrono::milliseconds longestBackOff{8000};
  // Answers for this long in a row make the device trusted again: the back-off starts over.
  std::chrono::milliseconds trustedAfter{500};
};

// Every call to one LED, made on a thread of its own, so that whoever asks for light never
// waits for the device however slowly it answers. Requests are queued and answered at once
// from what the worker last learnt: the level it last read or wrote, and the failure of an
// earlier call that no request has reported yet. A newer request cuts a running fade short,
// except a fade toward the same level that would end later: the running fade already gets
// there first. The level the LED had before the first write (or, with other instances of the app
// on the same light, the one the first of them found) is put back when the worker stops.
class LightWorker : public std::enable_shared_from_this<LightWorker> {
 public:
  using Clock = std::chrono::steady_clock;

  // The worker and its thread; the thread holds the worker until it ends. Empty when the
  // system gives no thread (a low limit on a user's processes, no memory): `why` says so.
  // With `sharedLevel`, the level given back is the one the user left for every instance.
  static std::shared_ptr<LightWorker> start(std::unique_ptr<LedDevice> device, LightPacing pacing,
                                            std::unique_ptr<SharedLightLevel> sharedLevel,
                                            LightStatus& why);
  ~LightWorker();

  LightWorker(const LightWorker&) = delete;
  LightWorker& operator=(const LightWorker&) = delete;

  int maxBrightness() const { return maxBrightness_; }
  std::string name() const { return name_; }

  // Levels are the device's own. EBUSY while the level is not known yet; ETIMEDOUT while the
  // device does not answer (the request is dropped, not queued).
  LightStatus requestRead(int& deviceLevel);
  LightStatus requestSet(int deviceLevel);
  LightStatus requestFade(int deviceLevel, std::chrono::milliseconds duration);
  LightResponsiveness responsiveness() const;

  // Drops all work, puts back the start level and ends the thread. Answers whether the thread
  // ended within the deadline; if not, it is left to finish on its own.
  bool stop(std::chrono::milliseconds deadline);

 private:
  struct Job {
    enum class Kind { kRead, kSet, kFade };
    Kind kind;
    int level = 0;
    std::chrono::milliseconds duration{0};
    Clock::time_point requested;
  };

  LightWorker(std::unique_ptr<LedDevice> device, LightPacing pacing,
              std::unique_ptr<SharedLightLevel> sharedLevel);

  // Caller side; the mutex is held.
  LightStatus admit(Clock::time_point now) const;
  void enqueue(Job job);
  LightStatus takeUnreported();

  // Worker side; each is called with `lock` held and returns with it held.
  void run();
  void runJob(const Job& job, std::unique_lock<std::mutex>& lock);
  void startFade(const Job& job, std::unique_lock<std::mutex>& lock);
  void writeDueStep(std::unique_lock<std::mutex>& lock);
  void learnStartLevel(std::unique_lock<std::mutex>& lock);
  void giveBack(std::unique_lock<std::mutex>& lock);
  LightStatus read(std::unique_lock<std::mutex>& lock, int& level);
  LightStatus write(std::unique_lock<std::mutex>& lock, int level);
  void noteAnswer(const LightStatus& status);
  void learnLevel(std::unique_lock<std::mutex>& lock, int level);
  bool fadeRunning() const { return nextStep_ < plan_.size(); }
  void cancelFade();

  const std::unique_ptr<LedDevice> device_;
  const LightPacing pacing_;
  // Touched by the worker's thread alone.
  std::unique_ptr<SharedLightLevel> sharedLevel_;
  const int maxBrightness_;
  const std::string name_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<Job> jobs_;

  std::vector<FadeStep> plan_;
  std::size_t nextStep_ = 0;
  Clock::time_point fadeStart_;
  Clock::time_point fadeEnd_;
  int fadeTarget_ = 0;

  std::optional<int> knownLevel_;
  std::optional<int> startLevel_;
  bool wroteAny_ = false;
  LightStatus unreported_;

  std::optional<Clock::time_point> callStarted_;
  bool answering_ = true;
  Clock::time_point answeringSince_;
  Clock::time_point backOffUntil_;
  std::chrono::milliseconds backOff_{0};

  bool stopping_ = false;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace lumiwand
