#include "motion/SensorSetup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "motion/ReplayFile.h"
#include "motion/ReplayRegistry.h"
#include "motion/SampleRecorder.h"
#include "motion/SensorServices.h"
#include "motion/linux/ChosenSensorRegistry.h"
#include "motion/linux/EventAccelerometers.h"
#include "motion/linux/LinuxSensorRegistry.h"

namespace lumiwand {
namespace {

bool readWholeFile(const std::string& path, std::string& text, int& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"),
                                                       std::fclose);
  if (!file) {
    error = errno;
    return false;
  }
  constexpr std::size_t kChunkBytes = 4096;
  char chunk[kChunkBytes];
  std::size_t got = 0;
  errno = 0;
  while ((got = std::fread(chunk, 1, kChunkBytes, file.get())) > 0) text.append(chunk, got);
  if (std::ferror(file.get())) {
    error = errno != 0 ? errno : EIO;  // a folder fails here with EISDIR
    return false;
  }
  return true;
}

std::string sensorChoiceProblem(const SensorOptions& options) {
  const auto found =
      linux_sensors::findEventAccelerometers(linux_sensors::SysfsTree(options.sysRoot));
  for (const auto& device : found) {
    if (linux_sensors::matchesSensorChoice(device, options.sensorChoice)) return {};
  }
  return "--sensor: no input-event accelerometer matches \"" + options.sensorChoice + "\" (found " +
         std::to_string(found.size()) + "; see --sensor list)";
}

}  // namespace

std::string listEventSensors(const SensorOptions& options) {
  return linux_sensors::describeEventAccelerometers(linux_sensors::SysfsTree(options.sysRoot));
}

std::string installSensorServices(const SensorOptions& options) {
  std::shared_ptr<SensorRegistry> registry;
  if (!options.replayFile.empty()) {
    std::string text;
    int error = 0;
    if (!readWholeFile(options.replayFile, text, error)) {
      return options.replayFile + ": cannot read: " + std::strerror(error);
    }
    auto parsed = parseReplayText(text, options.replayFile);
    if (!parsed.error.empty()) return parsed.error;
    registry = std::make_shared<ReplayRegistry>(std::move(parsed.readings));
  } else if (!options.sensorChoice.empty()) {
    if (std::string problem = sensorChoiceProblem(options); !problem.empty()) return problem;
    registry = std::make_shared<linux_sensors::ChosenSensorRegistry>(options.sysRoot,
                                                                     options.sensorChoice);
  } else {
    registry = std::make_shared<linux_sensors::LinuxSensorRegistry>(options.sysRoot);
  }
  installSensorRegistry(std::move(registry));

  std::shared_ptr<SampleRecorder> recorder;
  if (!options.recordFile.empty()) {
    recorder = std::make_shared<SampleRecorder>(options.recordFile);
    if (!recorder->isRecording()) recorder.reset();
  }
  installSampleObserver(std::move(recorder));
  return {};
}

}  // namespace lumiwand
