#include "app/SourceNotice.h"

#include <filesystem>
#include <memory>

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

}  // namespace lumiwand
