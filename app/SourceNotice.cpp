/*
 * Words the status line's sentences about replay, recording and sensor, and hooks callbacks into
 * the reading of motion. The sentences are chosen by which file names are empty and by the two
 * flags, then filled with escaped file names; they stay English here and are listed in one table
 * for the window to translate. The hooks replace hardware.getMotion with a function that calls the
 * previous one first, so they can be stacked, and the one added last runs its callback last.
 */
#include "app/SourceNotice.h"

#include <array>
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/Text.h"

namespace lumiwand {
namespace {

// Must match the context in the macros below, which repeat it because Qt's lupdate collects
// literals from the source.
constexpr const char* kContext = "Notice";
constexpr const char* kReplaying = QT_TRANSLATE_NOOP("Notice", "Replaying %1");
constexpr const char* kRecording = QT_TRANSLATE_NOOP("Notice", "Recording to %1");
constexpr const char* kRecordingStopped =
    QT_TRANSLATE_NOOP("Notice", "Recording stopped; it is kept in %1");
constexpr const char* kReplayingRecording =
    QT_TRANSLATE_NOOP("Notice", "Replaying %1; recording to %2");
constexpr const char* kReplayingStopped =
    QT_TRANSLATE_NOOP("Notice", "Replaying %1; recording stopped, kept in %2");
constexpr const char* kEndedRecording =
    QT_TRANSLATE_NOOP("Notice", "Replay finished; recording to %1");
constexpr const char* kEndedStopped =
    QT_TRANSLATE_NOOP("Notice", "Replay finished; recording stopped, kept in %1");
constexpr const char* kUsing = QT_TRANSLATE_NOOP("Notice", "Using %1");
constexpr const char* kNamedSensorLost =
    QT_TRANSLATE_NOOP("Notice", "%1 disconnected: switch it on again, or try the demo");
constexpr const char* kSensorLost = QT_TRANSLATE_NOOP(
    "Notice", "The motion sensor disconnected: switch it on again, or try the demo");
constexpr const char* kSensorBack = QT_TRANSLATE_NOOP("Notice", "%1 answers again");

// A sentence added above needs an entry here too, or sourceNoticeTexts() does not hand it to the
// window.
constexpr std::array kTexts{
    UserText{kContext, kReplayEndedNotice},
    UserText{kContext, kReplaying},
    UserText{kContext, kRecording},
    UserText{kContext, kRecordingStopped},
    UserText{kContext, kReplayingRecording},
    UserText{kContext, kReplayingStopped},
    UserText{kContext, kEndedRecording},
    UserText{kContext, kEndedStopped},
    UserText{kContext, kUsing},
    UserText{kContext, kNamedSensorLost},
    UserText{kContext, kSensorLost},
    UserText{kContext, kSensorBack},
};

// The whole sentence for each pairing, so a translation can order its parts as it needs.
std::string replayAndRecording(const std::string& replayName, bool replayEnded,
                               const std::string& recordFile, bool recording) {
  // Once the replay has ended its name is dropped, so the recording's file becomes %1 instead of
  // %2.
  if (replayEnded) {
    return fillUserText(recording ? kEndedRecording : kEndedStopped, {recordFile});
  }
  return fillUserText(recording ? kReplayingRecording : kReplayingStopped,
                      {replayName, recordFile});
}

}  // namespace

// File names are bytes, not necessarily text: what is no text is shown escaped.
std::string sourceNotice(const std::string& replayFile, const std::string& recordFile,
                         bool recording, bool replayEnded) {
  // A replay is shown by its last path component, "/data/walk.txt" as "walk.txt"; a recording
  // keeps its whole path, so the user can find it.
  const std::string replayName =
      escapeControlCharacters(std::filesystem::path(replayFile).filename().string());
  const std::string recordName = escapeControlCharacters(recordFile);
  if (replayFile.empty()) {
    if (recordFile.empty()) return {};
    return fillUserText(recording ? kRecording : kRecordingStopped, {recordName});
  }
  if (recordFile.empty()) {
    // The ended text has no placeholder, so it is returned without filling.
    return replayEnded ? std::string(kReplayEndedNotice) : fillUserText(kReplaying, {replayName});
  }
  return replayAndRecording(replayName, replayEnded, recordName, recording);
}

std::string sensorInUseNotice(const std::string& name) {
  return name.empty() ? std::string() : fillUserText(kUsing, {name});
}

std::string sensorLostNotice(const std::string& name) {
  return name.empty() ? std::string(kSensorLost) : fillUserText(kNamedSensorLost, {name});
}

std::string sensorBackNotice(const std::string& name) {
  return name.empty() ? std::string() : fillUserText(kSensorBack, {name});
}

// The span points at a constant with static storage, so it stays valid for the whole run.
std::span<const UserText> sourceNoticeTexts() { return kTexts; }

void followReplayEnd(BladeHardware& hardware, std::size_t readings, std::function<void()> ended) {
  // With no readings there is no last one: getMotion stays as it is and ended is not called.
  if (readings == 0) return;
  // On the heap because std::function can be copied: the copies then share one count instead of
  // each starting its own.
  auto taken = std::make_shared<std::size_t>(0);
  hardware.getMotion = [inner = hardware.getMotion, ended = std::move(ended), taken, readings](
                           std::int32_t macType, std::int32_t structSize, std::int32_t* sample) {
    const std::int32_t status = inner(macType, structSize, sample);
    // Calls count whatever their status. With 3 readings the third call runs ended, before its
    // status goes back to the caller; the fourth makes the count 4 and no longer matches.
    if (++*taken == readings) ended();
    return status;
  };
}

void afterEachReading(BladeHardware& hardware, std::function<void()> taken) {
  // The capture copies the old getMotion before the assignment replaces it, so inner is the
  // earlier function and not this one.
  hardware.getMotion = [inner = hardware.getMotion, taken = std::move(taken)](
                           std::int32_t macType, std::int32_t structSize, std::int32_t* sample) {
    const std::int32_t status = inner(macType, structSize, sample);
    taken();
    return status;
  };
}

}  // namespace lumiwand
