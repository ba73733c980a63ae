#include "backlight/LightWorker.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace lumiwand {
namespace {

// A flash is two requests; a device a few ticks behind needs no more than its latest wishes.
constexpr std::size_t kMaxQueuedJobs = 4;

}  // namespace

std::shared_ptr<LightWorker> LightWorker::start(std::unique_ptr<LedDevice> device,
                                                LightPacing pacing,
                                                std::unique_ptr<SharedLightLevel> sharedLevel,
                                                LightStatus& why) {
  std::shared_ptr<LightWorker> worker(
      new LightWorker(std::move(device), pacing, std::move(sharedLevel)));
  // The thread keeps the worker alive: a thread left behind by stop() still finds it.
  try {
    worker->thread_ = std::thread([self = worker] { self->run(); });
  } catch (const std::system_error& refused) {
    // Without its thread the light cannot be driven without holding up the caller: it stays
    // off, like a light that is not there.
    why = LightStatus::error(refused.code().value(), "no thread for " + worker->name());
    return nullptr;
  }
  return worker;
}

LightWorker::LightWorker(std::unique_ptr<LedDevice> device, LightPacing pacing,
                         std::unique_ptr<SharedLightLevel> sharedLevel)
    : device_(std::move(device)),
      pacing_(pacing),
      sharedLevel_(std::move(sharedLevel)),
      maxBrightness_(device_->maxBrightness()),
      name_(device_->name()),
      answeringSince_(Clock::now()),
      backOff_(pacing.firstBackOff) {}

LightWorker::~LightWorker() {
  // Only reached once the thread let go of the worker, so there is nothing left to wait for.
  if (thread_.joinable()) thread_.detach();
}

LightStatus LightWorker::requestRead(int& deviceLevel) {
  std::lock_guard lock(mutex_);
  if (LightStatus refused = admit(Clock::now()); !refused.ok()) return refused;
  const bool readQueued = std::any_of(jobs_.begin(), jobs_.end(),
                                      [](const Job& j) { return j.kind == Job::Kind::kRead; });
  if (!readQueued) enqueue({Job::Kind::kRead, 0, std::chrono::milliseconds(0), Clock::now()});
  if (LightStatus failed = takeUnreported(); !failed.ok()) return failed;
  if (!knownLevel_) return LightStatus::error(EBUSY, "the level has not been read yet");
  deviceLevel = *knownLevel_;
  return LightStatus::success();
}

LightStatus LightWorker::requestSet(int deviceLevel) {
  std::lock_guard lock(mutex_);
  const Clock::time_point now = Clock::now();
  if (LightStatus refused = admit(now); !refused.ok()) return refused;
  enqueue({Job::Kind::kSet, deviceLevel, std::chrono::milliseconds(0), now});
  return takeUnreported();
}

LightStatus LightWorker::requestFade(int deviceLevel, std::chrono::milliseconds duration) {
  std::lock_guard lock(mutex_);
  const Clock::time_point now = Clock::now();
  if (LightStatus refused = admit(now); !refused.ok()) return refused;
  enqueue({Job::Kind::kFade, deviceLevel, duration, now});
  return takeUnreported();
}

LightResponsiveness LightWorker::responsiveness() const {
  std::lock_guard lock(mutex_);
  const bool stalled = callStarted_ && Clock::now() - *callStarted_ >= pacing_.stalledCall;
  if (stalled && answering_) return {false, *callStarted_};
  return {answering_ && !stalled, answeringSince_};
}

bool LightWorker::stop(std::chrono::milliseconds deadline) {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) return true;
  stopping_ = true;
  jobs_.clear();
  cancelFade();
  wake_.notify_all();
  const bool ended = finished_.wait_for(lock, deadline, [this] { return ended_; });
  lock.unlock();
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
  return ended;
}

LightStatus LightWorker::admit(Clock::time_point now) const {
  if (stopping_) return LightStatus::error(ENODEV, "the light is closed");
  const bool stalled = callStarted_ && now - *callStarted_ >= pacing_.stalledCall;
  if (now < backOffUntil_ || stalled) {
    return LightStatus::error(ETIMEDOUT, name_ + " does not answer");
  }
  return LightStatus::success();
}

void LightWorker::enqueue(Job job) {
  if (jobs_.size() >= kMaxQueuedJobs) jobs_.pop_front();
  jobs_.push_back(job);
  wake_.notify_all();
}

LightStatus LightWorker::takeUnreported() { return std::exchange(unreported_, {}); }

void LightWorker::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const Clock::time_point now = Clock::now();
    if (now < backOffUntil_) {
      wake_.wait_until(lock, backOffUntil_);
    } else if (!jobs_.empty()) {
      const Job job = jobs_.front();
      jobs_.pop_front();
      runJob(job, lock);
    } else if (fadeRunning()) {
      const Clock::time_point due = fadeStart_ + plan_[nextStep_].at;
      if (now < due) {
        wake_.wait_until(lock, due);
      } else {
        writeDueStep(lock);
      }
    } else {
      wake_.wait(lock);
    }
  }
  giveBack(lock);
  // Only once the light is given back may the next instance take itself for the first.
  sharedLevel_.reset();
  ended_ = true;
  finished_.notify_all();
}

void LightWorker::runJob(const Job& job, std::unique_lock<std::mutex>& lock) {
  switch (job.kind) {
    case Job::Kind::kRead: {
      int level = 0;
      if (read(lock, level).ok()) learnLevel(lock, level);
      return;
    }
    case Job::Kind::kSet:
      cancelFade();
      learnStartLevel(lock);
      if (!stopping_) write(lock, job.level);
      return;
    case Job::Kind::kFade:
      startFade(job, lock);
      return;
  }
}

void LightWorker::startFade(const Job& job, std::unique_lock<std::mutex>& lock) {
  // Every quiet tick asks for the dark over a fixed time; restarting a flash's shorter fall
  // from wherever it got would hold the light up in steps, far longer than its fall.
  if (fadeRunning() && job.level == fadeTarget_ && job.requested + job.duration >= fadeEnd_) {
    return;
  }
  cancelFade();
  // Start from what the device shows now: the user may have changed it with a key.
  int current = 0;
  if (!read(lock, current).ok() || stopping_) return;
  learnLevel(lock, current);
  std::vector<FadeStep> plan = planFade(current, job.level, job.duration);
  if (plan.empty()) return;
  plan_ = std::move(plan);
  nextStep_ = 0;
  // Timed from the request, so a device that kept the worker waiting still ends on time.
  fadeStart_ = job.requested;
  fadeEnd_ = job.requested + job.duration;
  fadeTarget_ = job.level;
  // The first step is written even if a newer request waits: a flash cut short still shows. A
  // fall of one step is not due yet; it holds the light until its time is up.
  if (plan_.front().at.count() == 0) writeDueStep(lock);
}

void LightWorker::writeDueStep(std::unique_lock<std::mutex>& lock) {
  // Steps that fell due while the device kept us waiting are skipped: only the latest counts.
  const Clock::time_point now = Clock::now();
  std::size_t step = nextStep_;
  while (step + 1 < plan_.size() && fadeStart_ + plan_[step + 1].at <= now) ++step;
  const LightStatus status = write(lock, plan_[step].deviceLevel);
  // stop() or a silent device may have dropped the fade while the call ran.
  if (!fadeRunning()) return;
  // A busy device skips a step, the next one carries the level on; a device that refuses or
  // went away ends the fade, and the next request reports it.
  if (status.ok() || status.busy()) {
    nextStep_ = step + 1;
  } else {
    cancelFade();
  }
}

void LightWorker::learnStartLevel(std::unique_lock<std::mutex>& lock) {
  if (startLevel_ || wroteAny_) return;
  int level = 0;
  if (read(lock, level).ok()) learnLevel(lock, level);
}

void LightWorker::giveBack(std::unique_lock<std::mutex>& lock) {
  // A device that did not answer its last call would only keep the quitting app waiting. The
  // level last seen says nothing when other instances drive the same light.
  if (!wroteAny_ || !startLevel_ || !answering_) return;
  if (knownLevel_ == startLevel_ && !sharedLevel_) return;
  callStarted_ = Clock::now();
  lock.unlock();
  const LightStatus status = device_->giveBack(*startLevel_);
  lock.lock();
  callStarted_.reset();
  noteAnswer(status);
}

LightStatus LightWorker::read(std::unique_lock<std::mutex>& lock, int& level) {
  callStarted_ = Clock::now();
  lock.unlock();
  LightStatus status = device_->read(level);
  lock.lock();
  callStarted_.reset();
  noteAnswer(status);
  return status;
}

LightStatus LightWorker::write(std::unique_lock<std::mutex>& lock, int level) {
  // Even a write that fails or gets no answer may have reached the device.
  wroteAny_ = true;
  callStarted_ = Clock::now();
  lock.unlock();
  LightStatus status = device_->write(level);
  lock.lock();
  callStarted_.reset();
  noteAnswer(status);
  if (status.ok()) knownLevel_ = level;
  return status;
}

void LightWorker::noteAnswer(const LightStatus& status) {
  const Clock::time_point now = Clock::now();
  if (status.unanswered()) {
    if (answering_) {
      answering_ = false;
      answeringSince_ = now;
    }
    // Leave the device alone for a while, longer each time it stays silent; what was asked
    // meanwhile is dropped, the next tick asks afresh.
    backOffUntil_ = now + backOff_;
    backOff_ = std::min(backOff_ * 2, pacing_.longestBackOff);
    jobs_.clear();
    cancelFade();
    return;
  }
  if (!answering_) {
    answering_ = true;
    answeringSince_ = now;
  } else if (now - answeringSince_ >= pacing_.trustedAfter) {
    backOff_ = pacing_.firstBackOff;
  }
  if (!status.ok() && !status.busy()) unreported_ = status;
}

void LightWorker::learnLevel(std::unique_lock<std::mutex>& lock, int level) {
  knownLevel_ = level;
  if (startLevel_ || wroteAny_) return;
  if (!sharedLevel_) {
    startLevel_ = level;
    return;
  }
  // What the light shows now may be another instance's flash or dark: the level to give back is
  // the one the first instance found. Files and a lock: never with the callers' mutex held.
  lock.unlock();
  const int usersLevel = sharedLevel_->join(level);
  lock.lock();
  startLevel_ = usersLevel;
}

void LightWorker::cancelFade() {
  plan_.clear();
  nextStep_ = 0;
}

}  // namespace lumiwand
