#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace lumiwand::testing {

// Records a PulseAudio sink's monitor with parec (s16le, 48 kHz, stereo) into a file that the
// test reads while the recording goes on. Frames count from the start of the recording.
class SinkRecorder {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kChannels = 2;

  SinkRecorder(const std::string& sink, std::filesystem::path file);
  ~SinkRecorder();
  SinkRecorder(const SinkRecorder&) = delete;
  SinkRecorder& operator=(const SinkRecorder&) = delete;

  bool running() const { return pid_ > 0; }
  std::size_t frames() const;
  // Waits until at least `frames` frames are on disk; false if the deadline passes first.
  bool waitForFrames(std::size_t frames, std::chrono::milliseconds deadline) const;
  // RMS level (dBFS) of each whole window of `windowFrames` between the two frames, in order.
  std::vector<double> levelsDbfs(std::size_t from, std::size_t to, std::size_t windowFrames) const;
  // Loudest RMS level (dBFS) of any window of `windowFrames` between the two frames.
  double loudestDbfs(std::size_t from, std::size_t to, std::size_t windowFrames) const;

 private:
  std::filesystem::path file_;
  pid_t pid_ = -1;
};

std::size_t framesFor(std::chrono::milliseconds duration);

}  // namespace lumiwand::testing
