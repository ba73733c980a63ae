/*
 * Keeps the status line in step with a run: the file names and flags change first, then show()
 * builds the whole sentence again from them. Changes come from the menu's callbacks, from the
 * replay's end and from checkRecording(), which asks the recorder whether it still writes. The
 * menu's callbacks share ownership of the RunSource but hold the Desktop by reference, so the
 * Desktop must outlive them.
 */
#include "app/RunSource.h"

#include <memory>
#include <utility>

#include "app/SourceNotice.h"
#include "motion/SensorSetup.h"
#include "platform/Text.h"

namespace lumiwand {

RunSource::RunSource(Desktop& desktop, std::string replayFile, std::string recordFile,
                     bool recording)
    : desktop_(desktop),
      replayFile_(std::move(replayFile)),
      recordFile_(std::move(recordFile)),
      recording_(recording) {}

void RunSource::show() const {
  desktop_.showNotice(Notice::kSource,
                      sourceNotice(replayFile_, recordFile_, recording_, replayEnded_));
}

void RunSource::replayFinished() {
  replayEnded_ = true;
  show();
  desktop_.offerReplayAgain(replayFile_);
}

void RunSource::recordingStarted(const std::string& file) {
  recordFile_ = file;
  recording_ = true;
  show();
}

void RunSource::recordingStopped() {
  // recordFile_ stays set, so the line can still say where the recording was kept.
  recording_ = false;
  show();
}

void RunSource::checkRecording() {
  if (!recording_ || isRecordingTo(recordFile_)) return;
  // The recorder logged why; the line and the menu must not go on as if it still wrote.
  recordingStopped();
  // recording_ is already false here, so later checks return early and one stop is told once.
  if (stoppedByItself_) stoppedByItself_();
}

void RunSource::whenRecordingStops(std::function<void()> stopped) {
  stoppedByItself_ = std::move(stopped);
  if (!recordFile_.empty() && !recording_ && stoppedByItself_) stoppedByItself_();
}

MotionRecording menuRecording(Desktop& desktop, const std::shared_ptr<RunSource>& source) {
  MotionRecording recording;
  recording.start = [&desktop, source](const std::string& path) {
    std::string problem = startRecordingTo(path);
    // An empty problem means the recording runs; otherwise nothing is logged and the line stays as
    // it was.
    if (!problem.empty()) return problem;
    desktop.log("Recording motion to " + escapeControlCharacters(path));
    source->recordingStarted(path);
    return problem;
  };
  recording.stop = [&desktop, source] {
    stopRecording();
    desktop.log("Stopped recording motion; it is kept in " +
                escapeControlCharacters(source->recordFile()));
    source->recordingStopped();
  };
  recording.whenStopped = [source](std::function<void()> stopped) {
    source->whenRecordingStops(std::move(stopped));
  };
  return recording;
}

}  // namespace lumiwand
