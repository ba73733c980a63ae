#include "motion/linux/BoundedReader.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace lumiwand::linux_sensors {

BoundedReader::BoundedReader(ReadTiming timing) : timing_(timing) {
  timing_.firstDeadline = std::max(timing_.firstDeadline, timing_.deadline);
}

BoundedReader::Result BoundedReader::readAll(const std::string& source,
                                             std::vector<UniqueFd> files) {
  // Whatever finished before the stuck read started is older than freshFor by now, and this
  // call's own read cannot start before the stuck one ends: waiting would only hold the tick.
  if (const auto running = worker_.runningFor(); running && *running > timing_.freshFor) {
    return {Outcome::kBusy, {}};
  }

  // std::function needs a copyable job; the descriptors close when the last copy goes.
  auto owned = std::make_shared<std::vector<UniqueFd>>(std::move(files));
  const auto ticket = worker_.submit([source, owned] {
    Reading reading{source, true, std::vector<std::string>(owned->size())};
    for (std::size_t i = 0; i < owned->size() && reading.ok; ++i) {
      reading.ok = readAttribute((*owned)[i].get(), reading.texts[i]);
    }
    if (!reading.ok) reading.texts.clear();
    return reading;
  });
  owned.reset();
  if (!ticket) return {Outcome::kFailed, {}};

  const auto deadline = firstRead_ ? timing_.firstDeadline : timing_.deadline;
  firstRead_ = false;
  if (auto own = worker_.waitFor(*ticket, deadline)) {
    if (!own->result.ok) return {Outcome::kFailed, {}};
    return {Outcome::kRead, std::move(own->result.texts)};
  }
  return recentOrTimedOut(source);
}

BoundedReader::Result BoundedReader::recentOrTimedOut(const std::string& source) const {
  auto latest = worker_.latest();
  if (!latest || latest->result.source != source ||
      std::chrono::steady_clock::now() - latest->at > timing_.freshFor) {
    return {Outcome::kTimedOut, {}};
  }
  if (!latest->result.ok) return {Outcome::kFailed, {}};
  return {Outcome::kRecent, std::move(latest->result.texts)};
}

}  // namespace lumiwand::linux_sensors
