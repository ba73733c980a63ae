#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Application.h"
#include "platform/Desktop.h"

namespace lumiwand {

// Where a run's motion comes from and where it goes, kept for the status line as it changes
// while the run lasts: a replay that comes to its end, a recording started or stopped from the
// window's menu. Each change says the whole of it again ("Replay finished; recording to ...").
class RunSource {
 public:
  RunSource(Desktop& desktop, std::string replayFile, std::string recordFile, bool recording);

  void show() const;
  // The replay's last reading was taken: the line says so and offers to play it again.
  void replayFinished();
  void recordingStarted(const std::string& file);
  void recordingStopped();
  // Looks whether the recording still writes, after a reading; one that stopped by itself
  // (a full disk) is said on the line and told to the stopped-listener.
  void checkRecording();
  // Called once the recording stops by itself, or at once when it has already stopped.
  void whenRecordingStops(std::function<void()> stopped);
  const std::string& recordFile() const { return recordFile_; }

 private:
  Desktop& desktop_;
  std::string replayFile_;
  bool replayEnded_ = false;
  std::string recordFile_;
  bool recording_;
  std::function<void()> stoppedByItself_;
};

// The menu's recording for a run: starts and stops the process's recording of the readings,
// logs each, and keeps source's words in step.
MotionRecording menuRecording(Desktop& desktop, const std::shared_ptr<RunSource>& source);

}  // namespace lumiwand
