#include <memory>
#include <string_view>
#include <utility>

#include "BuildInfo.h"
#include "app/Lumiwand.h"
#include "app/RunSource.h"
#include "app/SourceNotice.h"
#include "motion/MachineClass.h"
#include "motion/ReplayFileReader.h"
#include "motion/SensorReader.h"
#include "motion/SensorSetup.h"
#include "platform/Application.h"

namespace lumiwand {
namespace {

ControllerOrError buildLumiwand(Desktop& desktop, const LaunchOptions& options,
                                ReplayFileRead replay) {
  SensorOptions sensors;
  if (options.sensor == kListSensorsChoice) {
    const MachineSpec machine = classifyMachine(desktop.modelName());
    return ControllerOrError{
        nullptr, {}, listMotionSensors(sensors, sensorServiceName(machine.macType))};
  }
  sensors.replayFile = options.replayFile;
  sensors.recordFile = options.recordFile;
  sensors.sensorChoice = options.sensor;
  const std::size_t replayReadings = replay.parse.readings.size();
  if (std::string problem = installSensorServices(sensors, std::move(replay)); !problem.empty()) {
    return ControllerOrError{nullptr, problem};
  }
  LumiwandConfig config;
  config.reportMailbox = build::kReportMailbox;
  config.versionBaseUrl = options.versionUrl.empty() ? build::kVersionUrl : options.versionUrl;
  BladeHardware hardware =
      BladeHardware::system([&desktop](const std::string& line) { desktop.log(line); });
  const bool recording = !options.recordFile.empty() && isRecordingTo(options.recordFile);
  auto source =
      std::make_shared<RunSource>(desktop, options.replayFile, options.recordFile, recording);
  if (!options.replayFile.empty()) {
    followReplayEnd(hardware, replayReadings, [source] { source->replayFinished(); });
  }
  afterEachReading(hardware, [source] { source->checkRecording(); });
  // A controller that replaces another starts a new run, which the window shows as a first start
  // would: what it said about the last run's sensor, report and update check goes with it.
  for (const Notice topic : {Notice::kSensor, Notice::kReport, Notice::kUpdate}) {
    desktop.showNotice(topic, {});
  }
  desktop.offerDemo(false);
  desktop.offerReplayAgain({});
  source->show();
  Lumiwand::startNewRun();
  auto controller = std::make_unique<Lumiwand>(desktop, std::move(hardware), config);
  controller->init();
  ControllerOrError made{std::move(controller), {}};
  made.recording = menuRecording(desktop, source);
  // A chosen sensor was there at the start, or the start was refused; only the machine's first
  // sensor is waited for.
  if (options.replayFile.empty() && options.sensor.empty()) {
    const std::string_view service =
        sensorServiceName(classifyMachine(desktop.modelName()).macType);
    made.findSensor = [sensors, service] { return sensorToPick(sensors, service); };
  }
  return made;
}

}  // namespace

ControllerFactory prepareLumiwand(const LaunchOptions& options, const std::stop_token& stop) {
  // Shared, since a factory must be copyable; it is called once and moves the readings out.
  auto replay = std::make_shared<ReplayFileRead>();
  // Listing the sensors reads no motion.
  if (!options.replayFile.empty() && options.sensor != kListSensorsChoice) {
    *replay = readReplayFile(options.replayFile, {}, stop);
  }
  return [replay](Desktop& desktop, const LaunchOptions& prepared) {
    return buildLumiwand(desktop, prepared, std::move(*replay));
  };
}

ControllerOrError makeLumiwand(Desktop& desktop, const LaunchOptions& options) {
  return prepareLumiwand(options)(desktop, options);
}

}  // namespace lumiwand
