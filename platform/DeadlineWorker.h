#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace lumiwand {

// Runs jobs one at a time on one long-lived thread, so that a caller can wait for a job at
// most a deadline and walk away when it is late. Some work cannot be interrupted (a read stuck
// in a driver, a sound server that never answers); a late job simply finishes on the thread,
// and its result is kept, stamped with the time it finished, for a later caller that accepts
// a recent answer in place of its own.
//
// One thread calls submit and waitFor; latest and runningFor may be called from anywhere.
// A job must not throw, and it must own everything it touches: when the worker is destroyed
// while a job still runs, the thread is left to finish it on its own.
template <typename Result>
class DeadlineWorker {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Job = std::function<Result()>;
  using Ticket = std::uint64_t;

  struct Finished {
    Ticket ticket = 0;
    TimePoint at{};
    Result result{};
  };

  DeadlineWorker() : state_(std::make_shared<State>()) {}

  ~DeadlineWorker() {
    Job dropped;
    bool running = false;
    {
      const std::lock_guard lock(state_->mutex);
      state_->stopping = true;
      if (state_->pending) dropped = std::move(state_->pending->second);
      state_->pending.reset();
      running = state_->runningSince.has_value();
    }
    state_->wake.notify_all();
    if (!thread_.joinable()) return;
    // The thread holds the shared state itself, so a job stuck past this point is safe to
    // abandon; joining it could hold the caller for as long as the job is stuck.
    if (running) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }

  DeadlineWorker(const DeadlineWorker&) = delete;
  DeadlineWorker& operator=(const DeadlineWorker&) = delete;

  // Queues a job behind the one running. A job still queued from before is dropped unrun: the
  // newer one supersedes it, so a slow job never builds up a backlog. nullopt when no thread
  // can be started.
  std::optional<Ticket> submit(Job job) {
    if (!startThread()) return std::nullopt;
    Job dropped;
    Ticket ticket = 0;
    {
      const std::lock_guard lock(state_->mutex);
      ticket = ++state_->lastTicket;
      if (state_->pending) dropped = std::move(state_->pending->second);
      state_->pending.emplace(ticket, std::move(job));
    }
    state_->wake.notify_one();
    return ticket;  // `dropped` goes here, outside the lock: its resources may be slow to free
  }

  // Waits until the job of this ticket has finished, at most the deadline. nullopt when it is
  // late (it goes on running) or was dropped.
  std::optional<Finished> waitFor(Ticket ticket, std::chrono::milliseconds deadline) {
    std::unique_lock lock(state_->mutex);
    state_->finished.wait_for(lock, deadline, [&] {
      return state_->stopping || (state_->latest && state_->latest->ticket >= ticket);
    });
    if (state_->latest && state_->latest->ticket == ticket) return state_->latest;
    return std::nullopt;
  }

  // The job that finished last, whoever waited for it.
  std::optional<Finished> latest() const {
    const std::lock_guard lock(state_->mutex);
    return state_->latest;
  }

  // How long the job now running has been at it; nullopt when the thread is idle.
  std::optional<std::chrono::steady_clock::duration> runningFor() const {
    const std::lock_guard lock(state_->mutex);
    if (!state_->runningSince) return std::nullopt;
    return std::chrono::steady_clock::now() - *state_->runningSince;
  }

 private:
  // Shared by the worker object and its thread; whichever ends last frees it.
  struct State {
    mutable std::mutex mutex;
    std::condition_variable wake;      // the thread: a job is queued, or stop
    std::condition_variable finished;  // the callers: a job has finished
    std::optional<std::pair<Ticket, Job>> pending;
    std::optional<TimePoint> runningSince;
    std::optional<Finished> latest;
    Ticket lastTicket = 0;
    bool stopping = false;
  };

  static void serve(const std::shared_ptr<State>& state) {
    for (;;) {
      Ticket ticket = 0;
      Job job;
      {
        std::unique_lock lock(state->mutex);
        state->wake.wait(lock, [&] { return state->stopping || state->pending.has_value(); });
        if (state->stopping) return;
        ticket = state->pending->first;
        job = std::move(state->pending->second);
        state->pending.reset();
        state->runningSince = std::chrono::steady_clock::now();
      }
      Result result = job();
      job = nullptr;  // frees what the job owned, here, before anyone hears it is done
      const TimePoint at = std::chrono::steady_clock::now();
      {
        const std::lock_guard lock(state->mutex);
        state->latest = Finished{ticket, at, std::move(result)};
        state->runningSince.reset();
      }
      state->finished.notify_all();
    }
  }

  bool startThread() {
    if (thread_.joinable()) return true;
    try {
      thread_ = std::thread([state = state_] { serve(state); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace lumiwand
