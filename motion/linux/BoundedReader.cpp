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

}  // namespace

BoundedReader::Result BoundedReader::readAll(std::vector<UniqueFd> files) {
  if (inFlight_) {
    std::unique_lock lock(inFlight_->mutex);
    if (!inFlight_->done) return {Outcome::kBusy, {}};
    const std::shared_ptr<Job> late = std::move(inFlight_);
    if (late->ok) return {Outcome::kRead, std::move(late->texts)};
  }

  auto job = std::make_shared<Job>();
  job->files = std::move(files);
  std::thread worker;
  try {
    worker = std::thread([job] { runJob(job); });
  } catch (const std::system_error&) {
    return {Outcome::kFailed, {}};
  }

  const auto deadline = firstRead_ ? firstDeadline_ : deadline_;
  firstRead_ = false;
  std::unique_lock lock(job->mutex);
  if (!job->finished.wait_for(lock, deadline, [&] { return job->done; })) {
    lock.unlock();
    worker.detach();
    inFlight_ = std::move(job);
    return {Outcome::kTimedOut, {}};
  }
  lock.unlock();
  worker.join();
  if (!job->ok) return {Outcome::kFailed, {}};
  return {Outcome::kRead, std::move(job->texts)};
}

}  // namespace lumiwand::linux_sensors
