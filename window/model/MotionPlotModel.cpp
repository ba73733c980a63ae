/*
 * Keeps the latest motion ticks in a ring buffer and derives from them what a plot needs: marks,
 * the extent of the y axis and a spoken summary. push() is the only way in for data; the readers
 * go through at(), which turns an age-ordered index into a ring slot. The last gesture is held
 * apart from the ring, as a name and a tick number, so describe() can still tell its age once its
 * frame has been overwritten.
 */
#include "window/model/MotionPlotModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace lumiwand {
namespace {

constexpr const char* kContext = "MotionPlot";
constexpr const char* kNoMotion = QT_TRANSLATE_NOOP("MotionPlot", "No motion yet");
constexpr const char* kNoGesture =
    QT_TRANSLATE_NOOP("MotionPlot", "Roll %1, tilt %2, swing %3, jolt %4; no gesture yet");
constexpr const char* kJustNow = QT_TRANSLATE_NOOP(
    "MotionPlot", "Roll %1, tilt %2, swing %3, jolt %4; last gesture: %5, just now");
constexpr const char* kUnderASecond = QT_TRANSLATE_NOOP(
    "MotionPlot", "Roll %1, tilt %2, swing %3, jolt %4; last gesture: %5, under a second ago");
constexpr const char* kOneSecond = QT_TRANSLATE_NOOP(
    "MotionPlot", "Roll %1, tilt %2, swing %3, jolt %4; last gesture: %5, 1 second ago");
constexpr const char* kSeconds = QT_TRANSLATE_NOOP(
    "MotionPlot", "Roll %1, tilt %2, swing %3, jolt %4; last gesture: %5, %6 seconds ago");
constexpr const char* kHit = QT_TRANSLATE_NOOP("Gesture", "hit");
constexpr const char* kStrike = QT_TRANSLATE_NOOP("Gesture", "strike");
constexpr const char* kSwing = QT_TRANSLATE_NOOP("Gesture", "swing");

// motionPlotTexts() hands out just this table, so a pattern or gesture name added for describe()
// has to be entered here too, under the same context as its QT_TRANSLATE_NOOP.
constexpr std::array kTexts{
    UserText{kContext, kNoMotion},     UserText{kContext, kNoGesture}, UserText{kContext, kJustNow},
    UserText{kContext, kUnderASecond}, UserText{kContext, kOneSecond}, UserText{kContext, kSeconds},
    UserText{"Gesture", kHit},         UserText{"Gesture", kStrike},   UserText{"Gesture", kSwing},
};

constexpr std::uint64_t kTicksPerSecond = 10;
// The plot never zooms in further than this, so the rest noise of a sensor stays small.
constexpr double kMinimumExtent = 32.0;

// An impact outranks a swing in the same tick, so a tick with both is named "hit" or "strike";
// nullptr means no gesture.
const char* gestureName(const MotionFrame& frame) {
  if (frame.impact == Impact::kHit) return kHit;
  if (frame.impact == Impact::kStrike) return kStrike;
  if (frame.swung) return kSwing;
  return nullptr;
}

}  // namespace

void MotionPlotModel::push(const MotionFrame& frame) {
  // While the ring fills, this is the next free slot. Once full, it is the oldest frame's: with
  // first_ at 7 and count_ at 100, slot 7 is overwritten and first_ moves on to 8.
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
    // Taken after the increment, so a gesture in the latest tick has an age of 0.
    lastGestureTick_ = pushed_;
  }
}

void MotionPlotModel::clear() { *this = MotionPlotModel(); }

// The index must be below size(); it is not checked, and a larger one would wrap round to another
// slot.
const MotionFrame& MotionPlotModel::at(std::size_t index) const {
  return frames_[(first_ + index) % kCapacity];
}

std::vector<PlotMark> MotionPlotModel::marks() const {
  std::vector<PlotMark> found;
  for (std::size_t i = 0; i < count_; ++i) {
    const MotionFrame& frame = at(i);
    // Marks come out oldest first, and within one tick the swing precedes the impact.
    if (frame.swung) found.push_back({i, MarkKind::kSwing});
    if (frame.impact == Impact::kStrike) found.push_back({i, MarkKind::kStrike});
    if (frame.impact == Impact::kHit) found.push_back({i, MarkKind::kHit});
  }
  return found;
}

double MotionPlotModel::yExtent() const {
  double extent = kMinimumExtent;
  const GestureLines current = lines();
  // Only the latest tick's thresholds count here, whereas the values of every kept tick do.
  extent = std::max({extent, current.swing, current.strike, current.hit});
  for (std::size_t i = 0; i < count_; ++i) {
    const MotionFrame& f = at(i);
    for (const std::int32_t value : {f.roll, f.tilt, f.swing, f.jolt}) {
      // Widened before the sign is dropped, because the lowest 32-bit integer has no positive
      // counterpart.
      extent = std::max(extent, std::fabs(static_cast<double>(value)));
    }
  }
  return extent;
}

std::string MotionPlotModel::describe() const {
  if (empty()) return kNoMotion;
  const MotionFrame& f = latest();
  const std::string roll = std::to_string(f.roll);
  const std::string tilt = std::to_string(f.tilt);
  const std::string swing = std::to_string(f.swing);
  const std::string jolt = std::to_string(f.jolt);
  if (lastGesture_.empty()) return fillUserText(kNoGesture, {roll, tilt, swing, jolt});
  const std::uint64_t ticksAgo = pushed_ - lastGestureTick_;
  // Whole seconds, rounded down: 9 ticks give 0 ("under a second"), 10 to 19 give 1, and 25 give
  // 2.
  const std::uint64_t secondsAgo = ticksAgo / kTicksPerSecond;
  const char* pattern = kSeconds;
  if (ticksAgo == 0) {
    pattern = kJustNow;
  } else if (secondsAgo == 0) {
    pattern = kUnderASecond;
  } else if (secondsAgo == 1) {
    pattern = kOneSecond;
  }
  return fillUserText(pattern, {roll, tilt, swing, jolt, lastGesture_, std::to_string(secondsAgo)});
}

std::span<const UserText> motionPlotTexts() { return kTexts; }

}  // namespace lumiwand
