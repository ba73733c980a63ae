#include "app/SourceNotice.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "motion/ReplayFile.h"

namespace lumiwand {

std::string sourceNotice(const std::string& replayFile, const std::string& recordFile) {
  std::string text;
  if (!replayFile.empty()) {
    text = "Replaying " + std::filesystem::path(replayFile).filename().string();
  }
  if (!recordFile.empty()) {
    text += text.empty() ? "Recording to " : "; recording to ";
    text += recordFile;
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

void followReplayEnd(BladeHardware& hardware, Desktop& desktop, std::size_t readings) {
  if (readings == 0) return;
  auto taken = std::make_shared<std::size_t>(0);
  hardware.getMotion = [inner = hardware.getMotion, &desktop, taken, readings](
                           std::int32_t macType, std::int32_t structSize, std::int32_t* sample) {
    const std::int32_t status = inner(macType, structSize, sample);
    if (++*taken == readings) desktop.showNotice(Notice::kSource, kReplayEndedNotice);
    return status;
  };
}

std::size_t countReplayReadings(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return 0;
  std::ostringstream text;
  text << file.rdbuf();
  const ReplayParse parsed = parseReplayText(text.str(), path);
  return parsed.error.empty() ? parsed.readings.size() : 0;
}

}  // namespace lumiwand
