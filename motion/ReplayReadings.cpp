#include "motion/ReplayReadings.h"

#include <algorithm>

#include "motion/ReadingStatus.h"

namespace lumiwand {
namespace {

// The shortest line a reading takes: "0 0 0" and the line break that parts it from the next
// (the last line may go without one).
constexpr std::size_t kShortestReadingBytes = 6;

}  // namespace

std::size_t mostReadingsIn(std::size_t textBytes) { return textBytes / kShortestReadingBytes + 1; }

void ReplayReadings::reserve(std::size_t readings) {
  samples_.reserve(std::min(readings, kMaxReadings) * kAxes);
}

bool ReplayReadings::add(const ReplayReading& reading) {
  const std::size_t index = size();
  if (index >= kMaxReadings) return false;
  if (reading.status == kMotionOk) {
    const auto& [x, y, z] = reading.sample;
    samples_.insert(samples_.end(), {static_cast<std::int8_t>(x), static_cast<std::int8_t>(y),
                                     static_cast<std::int8_t>(z)});
    return true;
  }
  samples_.insert(samples_.end(), kAxes, 0);
  const auto status = static_cast<std::int8_t>(reading.status);
  if (!failed_.empty()) {
    FailedRun& last = failed_.back();
    if (last.status == status && last.first + std::size_t{last.count} == index &&
        last.count < std::numeric_limits<std::uint16_t>::max()) {
      ++last.count;
      return true;
    }
  }
  failed_.push_back({.first = static_cast<std::uint32_t>(index), .count = 1, .status = status});
  return true;
}

void ReplayReadings::clear() {
  samples_.clear();
  failed_.clear();
}

void ReplayReadings::shrinkToFit() {
  samples_.shrink_to_fit();
  failed_.shrink_to_fit();
}

ReplayReading ReplayReadings::operator[](std::size_t index) const {
  // The last run that starts at or before the index is the only one that can hold it.
  const auto after =
      std::upper_bound(failed_.begin(), failed_.end(), index,
                       [](std::size_t wanted, const FailedRun& run) { return wanted < run.first; });
  if (after != failed_.begin()) {
    const FailedRun& run = *std::prev(after);
    if (index < run.first + std::size_t{run.count}) return {run.status, {}};
  }
  const std::int8_t* sample = samples_.data() + index * kAxes;
  return {kMotionOk, {sample[0], sample[1], sample[2]}};
}

}  // namespace lumiwand
