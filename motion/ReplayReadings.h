#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace lumiwand {

// One reading of a motion file: a status as getMotion answers it, and the sample on status 1.
struct ReplayReading {
  std::int32_t status;
  std::array<std::int32_t, 3> sample;
  bool operator==(const ReplayReading&) const = default;
};

// The readings of a replay, kept small: a recording at the size limit holds millions of them,
// and a reading on file takes as little as six bytes ("0 0 0" and its line break). Each sample
// is three signed bytes; failed readings, rare in a recording, are kept apart as runs of one
// status, so a run of a million "error -2" lines takes a few bytes more than their slots.
class ReplayReadings {
 public:
  // The most readings one holds; the replay's size limit keeps a file far below it.
  static constexpr std::size_t kMaxReadings = std::numeric_limits<std::uint32_t>::max();

  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = ReplayReading;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = ReplayReading;

    Iterator() = default;
    Iterator(const ReplayReadings* readings, std::size_t index)
        : readings_(readings), index_(index) {}
    ReplayReading operator*() const { return (*readings_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const ReplayReadings* readings_ = nullptr;
    std::size_t index_ = 0;
  };

  // Room for this many readings, so that filling it never copies what it holds.
  void reserve(std::size_t readings);
  // False, and nothing kept, once kMaxReadings are held.
  bool add(const ReplayReading& reading);
  void clear();
  // Gives back the room reserved beyond what is held.
  void shrinkToFit();

  std::size_t size() const { return samples_.size() / kAxes; }
  bool empty() const { return samples_.empty(); }
  ReplayReading operator[](std::size_t index) const;
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

  bool operator==(const ReplayReadings&) const = default;

 private:
  static constexpr std::size_t kAxes = 3;

  // Consecutive failed readings of one status. Eight bytes, so that even a file of nothing but
  // alternating good and failed lines stays well under its own size in memory.
  struct FailedRun {
    std::uint32_t first = 0;
    std::uint16_t count = 0;
    std::int8_t status = 0;
    bool operator==(const FailedRun&) const = default;
  };

  std::vector<std::int8_t> samples_;  // kAxes per reading; zero for a failed one
  std::vector<FailedRun> failed_;     // in order of `first`
};

// How many readings a motion text of this many bytes can hold at most: the room to reserve.
std::size_t mostReadingsIn(std::size_t textBytes);

}  // namespace lumiwand
