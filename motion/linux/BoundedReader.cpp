#include "motion/linux/BoundedReader.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace lumiwand::linux_sensors {

struct BoundedReader::Job {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool ok = false;
  std::vector<UniqueFd> files;
  std::vector<std::string> texts;
};

struct BoundedReader::Worker {
  std::mutex mutex;
  std::condition_variable wake;
  std::shared_ptr<Job> pending;
  bool stopping = false;
  std::thread thread;
};

namespace {

void runJob(const std::shared_ptr<BoundedReader::Job>& job) {
  std::vector<std::string> texts(job->files.size());
  bool ok = true;
  for (std::size_t i = 0; i < job->files.size() && ok; ++i) {
    ok = readAttribute(job->files[i].get(), texts[i]);
  }
  job->files.clear();  // closes them, on this thread, whether or not anyone still waits
  const std::lock_guard lock(job->mutex);
  job->texts = std::move(texts);
  job->ok = ok;
  job->done = true;
  job->finished.notify_all();
}

// Waits for one job at a time until its reader goes away. It holds its own reference to the
// shared state, so a worker stuck in a read may outlive the reader safely.
void serveJobs(const std::shared_ptr<BoundedReader::Worker>& worker) {
  for (;;) {
    std::shared_ptr<BoundedReader::Job> job;
    {
      std::unique_lock lock(worker->mutex);
      worker->wake.wait(lock, [&] { return worker->stopping || worker->pending != nullptr; });
      if (worker->pending == nullptr) return;
      job = std::move(worker->pending);
    }
    runJob(job);
  }
}

}  // namespace

BoundedReader::~BoundedReader() {
  if (worker_ == nullptr) return;
  {
    const std::lock_guard lock(worker_->mutex);
    worker_->stopping = true;
    worker_->pending.reset();
  }
  worker_->wake.notify_all();
  bool stuck = false;
  if (inFlight_) {
    const std::lock_guard lock(inFlight_->mutex);
    stuck = !inFlight_->done;
  }
  // A read stuck in the kernel cannot be interrupted; let it end on its own.
  if (stuck) {
    worker_->thread.detach();
  } else {
    worker_->thread.join();
  }
}

BoundedReader::Result BoundedReader::readAll(std::vector<UniqueFd> files) {
  if (inFlight_) {
    std::unique_lock lock(inFlight_->mutex);
    if (!inFlight_->done) return {Outcome::kBusy, {}};
    const std::shared_ptr<Job> late = std::move(inFlight_);
    if (late->ok) return {Outcome::kRead, std::move(late->texts)};
  }

  if (worker_ == nullptr) {
    auto worker = std::make_shared<Worker>();
    try {
      worker->thread = std::thread([worker] { serveJobs(worker); });
    } catch (const std::system_error&) {
      return {Outcome::kFailed, {}};
    }
    worker_ = std::move(worker);
  }

  auto job = std::make_shared<Job>();
  job->files = std::move(files);
  {
    const std::lock_guard lock(worker_->mutex);
    worker_->pending = job;
  }
  worker_->wake.notify_one();

  const auto deadline = firstRead_ ? firstDeadline_ : deadline_;
  firstRead_ = false;
  std::unique_lock lock(job->mutex);
  if (!job->finished.wait_for(lock, deadline, [&] { return job->done; })) {
    lock.unlock();
    inFlight_ = std::move(job);
    return {Outcome::kTimedOut, {}};
  }
  lock.unlock();
  if (!job->ok) return {Outcome::kFailed, {}};
  return {Outcome::kRead, std::move(job->texts)};
}

}  // namespace lumiwand::linux_sensors
