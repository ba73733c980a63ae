#include <string_view>

#include "BuildInfo.h"
#include "app/Lumiwand.h"
#include "app/SourceNotice.h"
#include "motion/MachineClass.h"
#include "motion/SensorReader.h"
#include "motion/SensorSetup.h"

namespace lumiwand {
namespace {

// The --sensor value that asks what there is rather than choosing.
constexpr std::string_view kListSensorsChoice = "list";

}  // namespace

ControllerOrError makeLumiwand(Desktop& desktop, const LaunchOptions& options) {
  SensorOptions sensors;
  if (options.sensor == kListSensorsChoice) {
    const MachineSpec machine = classifyMachine(desktop.modelName());
    return ControllerOrError{
        nullptr, {}, listMotionSensors(sensors, sensorServiceName(machine.macType))};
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
  ControllerOrError made{std::move(controller), {}};
  // A chosen sensor was there at the start, or the start was refused; only the machine's first
  // sensor is waited for.
  if (options.replayFile.empty() && options.sensor.empty()) {
    const std::string_view service =
        sensorServiceName(classifyMachine(desktop.modelName()).macType);
    made.findSensor = [sensors, service] { return sensorToPick(sensors, service); };
  }
  return made;
}

}  // namespace lumiwand
