#include "motion/SensorSetup.h"

#include <memory>
#include <optional>

#include "motion/ReplayFileReader.h"
#include "motion/ReplayRegistry.h"
#include "motion/SampleRecorder.h"
#include "motion/SensorServices.h"
#include "motion/linux/LinuxSensorRegistry.h"

namespace lumiwand {

std::string installSensorServices(const SensorOptions& options) {
  std::shared_ptr<SensorRegistry> registry;
  std::optional<FileIdentity> replayed;
  if (!options.replayFile.empty()) {
    ReplayFileRead read = readReplayFile(options.replayFile);
    if (!read.parse.error.empty()) return read.parse.error;
    replayed = read.identity;
    registry = std::make_shared<ReplayRegistry>(std::move(read.parse.readings));
  } else {
    registry = std::make_shared<linux_sensors::LinuxSensorRegistry>(options.sysRoot);
  }

  // Opened before anything is installed, so that a refused recording leaves everything as it was.
  std::shared_ptr<SampleRecorder> recorder;
  if (!options.recordFile.empty()) {
    std::string problem;
    recorder = SampleRecorder::start(options.recordFile, replayed, problem);
    if (!recorder) return problem;
  }
  installSensorRegistry(std::move(registry));
  installSampleObserver(std::move(recorder));
  return {};
}

}  // namespace lumiwand
