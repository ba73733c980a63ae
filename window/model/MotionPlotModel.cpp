#include "window/model/MotionPlotModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumiwand {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10;
// The plot never zooms in further than this, so the rest noise of a sensor stays small.
constexpr double kMinimumExtent = 32.0;

const char* gestureName(const MotionFrame& frame) {
  if (frame.impact == Impact::kHit) return "hit";
  if (frame.impact == Impact::kStrike) return "strike";
  if (frame.swung) return "swing";
  return nullptr;
}

}  // namespace

void MotionPlotModel::push(const MotionFrame& frame) {
  const std::size_t slot = (first_ + count_) % kCapacity;
  frames_[slot] = frame;
  if (count_ < kCapacity) {
    ++count_;
  } else {
    first_ = (first_ + 1) % kCapacity;
  }
  ++pushed_;
  if (const char* name = gestureName(frame)) {
    lastGesture_ = name;
    lastGestureTick_ = pushed_;
  }
}

void MotionPlotModel::clear() { *this = MotionPlotModel(); }

const MotionFrame& MotionPlotModel::at(std::size_t index) const {
  return frames_[(first_ + index) % kCapacity];
}

std::vector<PlotMark> MotionPlotModel::marks() const {
  std::vector<PlotMark> found;
  for (std::size_t i = 0; i < count_; ++i) {
    const MotionFrame& frame = at(i);
    if (frame.swung) found.push_back({i, MarkKind::kSwing});
    if (frame.impact == Impact::kStrike) found.push_back({i, MarkKind::kStrike});
    if (frame.impact == Impact::kHit) found.push_back({i, MarkKind::kHit});
  }
  return found;
}

double MotionPlotModel::yExtent() const {
  double extent = kMinimumExtent;
  const GestureLines current = lines();
  extent = std::max({extent, current.swing, current.strike, current.hit});
  for (std::size_t i = 0; i < count_; ++i) {
    const MotionFrame& f = at(i);
    for (const std::int32_t value : {f.roll, f.tilt, f.swing, f.jolt}) {
      extent = std::max(extent, std::fabs(static_cast<double>(value)));
    }
  }
  return extent;
}

std::string MotionPlotModel::describe() const {
  if (empty()) return "No motion yet";
  const MotionFrame& f = latest();
  std::string text = "Roll " + std::to_string(f.roll) + ", tilt " + std::to_string(f.tilt) +
                     ", swing " + std::to_string(f.swing) + ", jolt " + std::to_string(f.jolt);
  if (lastGesture_.empty()) return text + "; no gesture yet";
  const std::uint64_t ticksAgo = pushed_ - lastGestureTick_;
  const std::uint64_t secondsAgo = ticksAgo / kTicksPerSecond;
  text += "; last gesture: " + lastGesture_;
  if (ticksAgo == 0) return text + ", just now";
  if (secondsAgo == 0) return text + ", under a second ago";
  return text + ", " + std::to_string(secondsAgo) + (secondsAgo == 1 ? " second" : " seconds") +
         " ago";
}

}  // namespace lumiwand
