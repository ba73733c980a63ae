#include "app/SourceNotice.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "platform/Text.h"

namespace lumiwand {

// File names are bytes, not necessarily text: what is no text is shown escaped.
std::string sourceNotice(const std::string& replayFile, const std::string& recordFile,
                         bool recording, bool replayEnded) {
  std::string text;
  if (!replayFile.empty() && replayEnded) {
    text = kReplayEndedNotice;
  } else if (!replayFile.empty()) {
    text = "Replaying " +
           escapeControlCharacters(std::filesystem::path(replayFile).filename().string());
  }
  if (!recordFile.empty()) {
    if (recording) {
      text += text.empty() ? "Recording to " : "; recording to ";
    } else {
      text += text.empty() ? "Recording stopped; it is kept in " : "; recording stopped, kept in ";
    }
    text += escapeControlCharacters(recordFile);
  }
  return text;
}

std::string sensorInUseNotice(const std::string& name) {
  return name.empty() ? std::string() : "Using " + name;
}

std::string sensorLostNotice(const std::string& name) {
  return (name.empty() ? std::string("The motion sensor") : name) +
         " disconnected: switch it on again, or try the demo";
}

std::string sensorBackNotice(const std::string& name) {
  return name.empty() ? std::string() : name + " answers again";
}

void followReplayEnd(BladeHardware& hardware, std::size_t readings, std::function<void()> ended) {
  if (readings == 0) return;
  auto taken = std::make_shared<std::size_t>(0);
  hardware.getMotion = [inner = hardware.getMotion, ended = std::move(ended), taken, readings](
                           std::int32_t macType, std::int32_t structSize, std::int32_t* sample) {
    const std::int32_t status = inner(macType, structSize, sample);
    if (++*taken == readings) ended();
    return status;
  };
}

void afterEachReading(BladeHardware& hardware, std::function<void()> taken) {
  hardware.getMotion = [inner = hardware.getMotion, taken = std::move(taken)](
                           std::int32_t macType, std::int32_t structSize, std::int32_t* sample) {
    const std::int32_t status = inner(macType, structSize, sample);
    taken();
    return status;
  };
}

}  // namespace lumiwand
