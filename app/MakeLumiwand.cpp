#include "BuildInfo.h"
#include "app/Lumiwand.h"
#include "app/SourceNotice.h"
#include "motion/SensorSetup.h"

namespace lumiwand {

ControllerOrError makeLumiwand(Desktop& desktop, const LaunchOptions& options) {
  SensorOptions sensors;
  sensors.replayFile = options.replayFile;
  sensors.recordFile = options.recordFile;
  if (std::string problem = installSensorServices(sensors); !problem.empty()) {
    return ControllerOrError{nullptr, problem};
  }
  LumiwandConfig config;
  config.reportMailbox = build::kReportMailbox;
  config.versionBaseUrl = options.versionUrl.empty() ? build::kVersionUrl : options.versionUrl;
  BladeHardware hardware = BladeHardware::system();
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
