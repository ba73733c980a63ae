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
  // A controller that replaces another starts a new run, which the window shows as a first start
  // would: what it said about the last run's sensor, report and update check goes with it.
  for (const Notice topic : {Notice::kSensor, Notice::kReport, Notice::kUpdate}) {
    desktop.showNotice(topic, {});
  }
  desktop.offerDemo(false);
  const bool recording = !options.recordFile.empty() && isRecordingTo(options.recordFile);
  desktop.showNotice(Notice::kSource,
                     sourceNotice(options.replayFile, options.recordFile, recording));
  Lumiwand::startNewRun();
  auto controller = std::make_unique<Lumiwand>(desktop, std::move(hardware), config);
  controller->init();
  return ControllerOrError{std::move(controller), {}};
}

}  // namespace lumiwand
