#include "motion/SensorSetup.h"

#include <memory>
#include <optional>
#include <utility>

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

// The recording this process's set-up started: it belongs to the run, and a later set-up (a
// recording chosen in the window) carries it on. Weak: the installed observer owns it.
std::weak_ptr<SampleRecorder>& runRecording() {
  static std::weak_ptr<SampleRecorder> recording;
  return recording;
}

// The file the installed services replay, which a recording must never write to.
std::optional<FileIdentity>& runReplayed() {
  static std::optional<FileIdentity> replayed;
  return replayed;
}

// The run's recording to path, while it is still the observer that sees the samples.
std::shared_ptr<SampleRecorder> recordingToCarryOn(const std::string& path) {
  std::shared_ptr<SampleRecorder> recording = runRecording().lock();
  if (!recording || recording.get() != currentSampleObserver() || recording->path() != path) {
    return nullptr;
  }
  return recording;
}

// Names the source of motion in the recording, for whoever replays it later.
std::string describeSource(const SensorOptions& options) {
  if (!options.replayFile.empty()) return "replay of " + options.replayFile;
  if (!options.sensorChoice.empty()) return "sensor " + options.sensorChoice;
  return "the machine's motion sensor";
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
  ReplayFileRead read;
  if (!options.replayFile.empty()) read = readReplayFile(options.replayFile);
  return installSensorServices(options, std::move(read));
}

std::string installSensorServices(const SensorOptions& options, ReplayFileRead replayRead) {
  std::shared_ptr<SensorRegistry> registry;
  std::optional<FileIdentity> replayed;
  if (!options.replayFile.empty()) {
    if (!replayRead.parse.error.empty()) return replayRead.parse.error;
    replayed = replayRead.identity;
    registry = std::make_shared<ReplayRegistry>(std::move(replayRead.parse.readings));
  } else if (!options.sensorChoice.empty()) {
    if (std::string problem = sensorChoiceProblem(options); !problem.empty()) return problem;
    registry = std::make_shared<linux_sensors::ChosenSensorRegistry>(options.sysRoot,
                                                                     options.sensorChoice);
  } else {
    registry = std::make_shared<linux_sensors::LinuxSensorRegistry>(options.sysRoot);
  }

  // Opened before anything is installed, so that a refused recording leaves everything as it was.
  std::shared_ptr<SampleRecorder> recorder;
  bool carriedOn = false;
  if (!options.recordFile.empty()) {
    recorder = recordingToCarryOn(options.recordFile);
    carriedOn = recorder != nullptr;
    if (!carriedOn) {
      std::string problem;
      recorder = SampleRecorder::start(options.recordFile, replayed, problem);
      if (!recorder) return problem;
    }
  }
  installSensorRegistry(std::move(registry));
  runReplayed() = replayed;
  if (carriedOn) recorder->continueWith(describeSource(options), replayed);
  runRecording() = recorder;
  installSampleObserver(std::move(recorder));
  return {};
}

std::string startRecordingTo(const std::string& path) {
  std::string problem;
  std::shared_ptr<SampleRecorder> recorder = SampleRecorder::start(path, runReplayed(), problem);
  if (!recorder) return problem;
  runRecording() = recorder;
  installSampleObserver(std::move(recorder));
  return {};
}

void stopRecording() {
  runRecording().reset();
  installSampleObserver(nullptr);
}

bool isRecordingTo(const std::string& path) {
  const std::shared_ptr<SampleRecorder> recording = recordingToCarryOn(path);
  return recording && recording->isRecording();
}

}  // namespace lumiwand
