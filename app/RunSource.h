#pragma once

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
  const std::string& recordFile() const { return recordFile_; }

 private:
  Desktop& desktop_;
  std::string replayFile_;
  bool replayEnded_ = false;
  std::string recordFile_;
  bool recording_;
};

// The menu's recording for a run: starts and stops the process's recording of the readings,
// logs each, and keeps source's words in step.
MotionRecording menuRecording(Desktop& desktop, const std::shared_ptr<RunSource>& source);

}  // namespace lumiwand
