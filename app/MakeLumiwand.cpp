#include <string_view>

#include "BuildInfo.h"
#include "app/Lumiwand.h"
#include "app/SourceNotice.h"
#include "motion/SensorSetup.h"

namespace lumiwand {
namespace {

// The --sensor value that asks what there is rather than choosing.
constexpr std::string_view kListSensorsChoice = "list";

}  // namespace

ControllerOrError makeLumiwand(Desktop& desktop, const LaunchOptions& options) {
  SensorOptions sensors;
  if (options.sensor == kListSensorsChoice) {
    return ControllerOrError{nullptr, {}, listEventSensors(sensors)};
  }
  sensors.replayFile = options.replayFile;
  sensors.recordFile = options.recordFile;
  sensors.sensorChoice = options.sensor;
  if (std::string problem = installSensorServices(sensors); !problem.empty()) {
    return ControllerOrError{nullptr, problem};
  }
  LumiwandConfig config;
  config.reportMailbox = build::kReportMailbox;
  config.versionBaseUrl = options.versionUrl.empty() ? build::kVersionUrl : options.versionUrl;
  BladeHardware hardware =
      BladeHardware::system([&desktop](const std::string& line) { desktop.log(line); });
  if (!options.replayFile.empty()) {
    followReplayEnd(hardware, desktop, countReplayReadings(options.replayFile));
  }
  desktop.showNotice(Notice::kSource, sourceNotice(options.replayFile, options.recordFile));
  Lumiwand::startNewRun();
  auto controller = std::make_unique<Lumiwand>(desktop, std::move(hardware), config);
  controller->init();
  return ControllerOrError{std::move(controller), {}};
}

}  // namespace lumiwand
