#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumiwand::bench {

// Records a PulseAudio sink's monitor with parec into memory and notes when each piece
// arrived. The null sink runs on the system's monotonic clock, so the earliest-arriving pieces
// around a frame pin down when the sink mixed it: the onset of a sound can then be placed on
// the same clock as the call that started it, without the capture's own delay. Only pieces
// near the frame count, since the sink may rewind or drop now and then.
// An idle null sink mixes seconds ahead and rewinds when a stream joins; a silent stream with
// a 10 ms buffer, kept playing as long as the capture, holds it to 10 ms blocks throughout, as
// a sound card's period would.
class SinkCapture {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kChannels = 2;
  using Clock = std::chrono::steady_clock;

  explicit SinkCapture(const std::string& sink);
  ~SinkCapture();
  SinkCapture(const SinkCapture&) = delete;
  SinkCapture& operator=(const SinkCapture&) = delete;

  bool running() const { return pid_ > 0; }
  std::size_t frames() const;
  // The first frame at or after `from` with a sample at or above `level` (0..1 of full scale).
  std::optional<std::size_t> firstFrameAtOrAbove(std::size_t from, double level) const;
  // True when every frame of the last `count` is below `level`.
  bool tailBelow(std::size_t count, double level) const;
  // When the sink mixed `frame`, on Clock, from the earliest arrivals around it.
  Clock::time_point timeOfFrame(std::size_t frame) const;

 private:
  struct Arrival {
    std::size_t frames;      // recorded when the piece arrived
    Clock::duration origin;  // arrival - frames / rate
  };
  void drain(int fd);

  pid_t pid_ = -1;
  pid_t pinPid_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::vector<std::int16_t> samples_;
  std::vector<Arrival> arrivals_;
};

}  // namespace lumiwand::bench
