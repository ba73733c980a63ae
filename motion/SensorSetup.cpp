#include "motion/SensorSetup.h"

#include <memory>
#include <optional>

#include "motion/ReplayFileReader.h"
#include "motion/ReplayRegistry.h"
#include "motion/SampleRecorder.h"
#include "motion/SensorServices.h"
#include "motion/linux/ChosenSensorRegistry.h"
#include "motion/linux/EventAccelerometers.h"
#include "motion/linux/LinuxSensorRegistry.h"
#include "motion/linux/SensorListing.h"

namespace lumiwand {
namespace {

// --sensor list: the sensor a reading would use is marked, the others indented alike.
constexpr std::string_view kPickedMark = "* ";
constexpr std::string_view kOtherMark = "  ";
constexpr std::string_view kNoSensorListed = "No motion sensor found.\n";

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

std::string listMotionSensors(const SensorOptions& options, std::string_view serviceName) {
  const auto found =
      linux_sensors::findMotionSensors(linux_sensors::SysfsTree(options.sysRoot), serviceName);
  if (found.empty()) return std::string(kNoSensorListed);
  std::string text;
  for (std::size_t i = 0; i < found.size(); ++i) {
    text.append(i == 0 ? kPickedMark : kOtherMark).append(found[i].description).append("\n");
  }
  return text;
}

std::string sensorToPick(const SensorOptions& options, std::string_view serviceName) {
  const auto found = linux_sensors::findMotionSensors(linux_sensors::SysfsTree(options.sysRoot),
                                                      serviceName, false);
  return found.empty() ? std::string() : found.front().label;
}

std::string installSensorServices(const SensorOptions& options) {
  std::shared_ptr<SensorRegistry> registry;
  std::optional<FileIdentity> replayed;
  if (!options.replayFile.empty()) {
    ReplayFileRead read = readReplayFile(options.replayFile);
    if (!read.parse.error.empty()) return read.parse.error;
    replayed = read.identity;
    registry = std::make_shared<ReplayRegistry>(std::move(read.parse.readings));
  } else if (!options.sensorChoice.empty()) {
    if (std::string problem = sensorChoiceProblem(options); !problem.empty()) return problem;
    registry = std::make_shared<linux_sensors::ChosenSensorRegistry>(options.sysRoot,
                                                                     options.sensorChoice);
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
