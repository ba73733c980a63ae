#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "motion/ReplayFileReader.h"
#include "motion/SensorServices.h"
#include "platform/SysfsFile.h"

namespace lumiwand {

// Writes every good sample to a motion file that replay reads back, one line each, written as
// it goes so a recording survives the app being killed. The file only ever holds whole lines:
// a line cut by a full disk would make replay refuse the whole recording, or read a cut number
// as another reading. When a write fails, or the file reaches what a replay reads, recording
// says so once and stops, and the app runs on.
class SampleRecorder : public SampleObserver {
 public:
  // Starts a recording at path, creating the file or emptying it. Refuses, with the reason in
  // error, a path that is no regular file and the file being replayed (under any of its names),
  // which would be emptied before it is played; nothing is changed then.
  static std::unique_ptr<SampleRecorder> start(const std::string& path,
                                               std::optional<FileIdentity> replayed,
                                               std::string& error,
                                               std::size_t maxBytes = kMaxReplayBytes);

  void onSample(const std::int32_t* sample) override;
  bool isRecording() const { return file_.valid(); }
  // The path as it was given to start.
  const std::string& path() const { return path_; }

  // Another source of motion takes over: the recording goes on after a comment line naming it
  // ("# source: ..."), which a replay skips. When the new source replays this very file, the
  // recording stops instead, saying so once: it would record its own readings onto itself.
  // What is already in the file stays either way.
  void continueWith(std::string_view source, std::optional<FileIdentity> replayed);

 private:
  SampleRecorder(std::string path, sysfs::UniqueFd file, FileIdentity identity,
                 std::size_t maxBytes)
      : path_(std::move(path)), file_(std::move(file)), identity_(identity), maxBytes_(maxBytes) {}

  // Appends one whole line (with its line break), or stops the recording saying why.
  void writeLine(const std::string& line);
  // Zero when every byte went to the file, else the error.
  int writeWhole(std::string_view bytes);
  void stop(const std::string& why);

  std::string path_;
  sysfs::UniqueFd file_;
  FileIdentity identity_;
  std::size_t maxBytes_;
  std::size_t complete_ = 0;  // bytes of whole lines in the file
};

}  // namespace lumiwand
