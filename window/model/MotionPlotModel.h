#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/UserText.h"

namespace lumiwand {

// What a mark on the plot stands for. Shapes differ per kind, so colour is never the only cue.
enum class MarkKind { kSwing, kStrike, kHit };

struct PlotMark {
  std::size_t index = 0;  // position in the window, 0 = oldest
  MarkKind kind = MarkKind::kSwing;
  bool operator==(const PlotMark&) const = default;
};

// The data behind the live plot: the last kCapacity ticks (10 s at 10 Hz), oldest first.
class MotionPlotModel {
 public:
  static constexpr std::size_t kCapacity = 100;

  void push(const MotionFrame& frame);
  void clear();

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // index 0 is the oldest tick kept; size() - 1 the latest.
  const MotionFrame& at(std::size_t index) const;
  const MotionFrame& latest() const { return at(count_ - 1); }
  // Ticks pushed since the start or the last clear: the latest kept tick's number, counting
  // from 1, so the tick at index i is number ticks() - size() + 1 + i.
  std::uint64_t ticks() const { return pushed_; }

  // Every swing, strike and hit in the window; a tick that both swings and strikes gets both.
  std::vector<PlotMark> marks() const;
  // The latest tick's gesture lines; all zero before the first tick.
  GestureLines lines() const { return empty() ? GestureLines{} : latest().lines; }
  // The largest magnitude the y axis must show: every value kept and every threshold line.
  double yExtent() const;

  // A sentence for screen readers: the latest values and the last gesture, with its age.
  // English, from the texts motionPlotTexts() declares; the window shows it translated.
  std::string describe() const;

 private:
  std::array<MotionFrame, kCapacity> frames_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  // Ticks pushed in all, so the last gesture's age survives it scrolling out of the window.
  std::uint64_t pushed_ = 0;
  std::uint64_t lastGestureTick_ = 0;
  std::string lastGesture_;
};

// Every text describe() words, for the window to translate where it shows them.
std::span<const UserText> motionPlotTexts();

}  // namespace lumiwand
