/*
 * On each timer tick the folder's stamp is compared with the last one seen, and a difference
 * grants a few calls of find_, spent one per tick until a name comes back.
 */
#include "platform/qt/startup/SensorArrivalWatch.h"

#include <sys/stat.h>

#include <utility>

namespace lumiwand::qt {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

}  // namespace

SensorArrivalWatch::SensorArrivalWatch(std::filesystem::path inputNodes, Find find, Arrived arrived,
                                       std::chrono::milliseconds interval)
    : inputNodes_(std::move(inputNodes)), find_(std::move(find)), arrived_(std::move(arrived)) {
  timer_.setInterval(interval);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { look(); });
}

void SensorArrivalWatch::setWatching(bool watching) {
  if (watching == timer_.isActive()) return;
  if (!watching) {
    timer_.stop();
    return;
  }
  last_ = stamp();
  probesLeft_ = 0;
  timer_.start();
}

SensorArrivalWatch::Stamp SensorArrivalWatch::stamp() const {
  struct stat status {};
  // A failed stat gives the default stamp, so a folder that appears later differs from it and
  // counts as a change.
  if (::stat(inputNodes_.c_str(), &status) != 0) return {};
  return Stamp{true, static_cast<std::uintmax_t>(status.st_ino),
               static_cast<std::int64_t>(status.st_mtim.tv_sec) * kNanosecondsPerSecond +
                   status.st_mtim.tv_nsec};
}

void SensorArrivalWatch::look() {
  const Stamp now = stamp();
  if (!(now == last_)) {
    last_ = now;
    // A change allows probes at this tick and the next two; another change meanwhile sets the
    // count back to three.
    probesLeft_ = kProbesAfterChange;
  }
  if (probesLeft_ == 0) return;
  --probesLeft_;
  const std::string name = find_();
  if (name.empty()) return;
  timer_.stop();
  // Last: arrived may replace whoever owns this watch's callbacks.
  arrived_(name);
}

}  // namespace lumiwand::qt
