#include "app/BladeHardware.h"

#include <chrono>
#include <memory>

#include "backlight/ControllerLight.h"
#include "backlight/KbBrightness.h"
#include "backlight/KbLightProcess.h"
#include "motion/SensorReader.h"
#include "motion/SensorServices.h"
#include "motion/linux/ControllerLink.h"

namespace lumiwand {
namespace {

// Room for a call in flight to time out and for the start level to be written back; a light
// that takes longer is left behind rather than holding the quitting app.
constexpr std::chrono::milliseconds kLightCloseDeadline{1500};

// One lease for every controller alive at once: a controller that replaces another (a recording
// chosen in the window) is made before the old one goes, and the light must stay open for it.
std::shared_ptr<void> processLightLease() {
  static std::weak_ptr<void> current;
  if (std::shared_ptr<void> held = current.lock()) return held;
  std::shared_ptr<void> fresh(nullptr, [](void*) {
    processKbLight().close(kLightCloseDeadline);
    processKbLight().setLog(nullptr);
    processControllerLight().close(kLightCloseDeadline);
    processControllerLight().setLog(nullptr);
    linux_sensors::processControllerLink().setLog(nullptr);
  });
  current = fresh;
  return fresh;
}

// The light follows the controller the button and the rumble reach: unplugged, its LEDs are let
// go with the gamepad node; back, they are opened again.
void followControllerLight() {
  auto& link = linux_sensors::processControllerLink();
  link.follow();
  processControllerLight().follow(link.leds());
}

}  // namespace

BladeHardware BladeHardware::system(std::function<void(const std::string&)> log) {
  BladeHardware hw;
  hw.getMotion = [](std::int32_t macType, std::int32_t structSize, std::int32_t* sample) {
    return lumiwand::getMotion(macType, structSize, sample);
  };
  hw.getKbBrightness = [] { return lumiwand::getKbBrightness(); };
  hw.setKbBrightness = [](int level, int fadeMs) {
    return lumiwand::setKbBrightness(level, fadeMs);
  };
  hw.now = [] { return std::time(nullptr); };
  hw.sensorName = [] { return lumiwand::currentSensorName(); };
  hw.monotonicNow = [] { return std::chrono::steady_clock::now(); };
  hw.takeButtonPresses = [](unsigned button) {
    const int presses = linux_sensors::processControllerLink().takePresses(button);
    followControllerLight();
    return presses;
  };
  hw.rumble = [](std::uint16_t strong, std::uint16_t weak, std::uint16_t lengthMs) {
    linux_sensors::processControllerLink().rumble({strong, weak, lengthMs});
  };
  hw.setControllerLight = [](int level, int fadeMs, Rgb colour) {
    followControllerLight();
    return processControllerLight().set(level, fadeMs, colour);
  };
  hw.releaseControllerLight = [] {
    processControllerLight().close(ControllerLight::kLetGoDeadline);
  };
  linux_sensors::processControllerLink().setLog(log);
  processControllerLight().setLog(log);
  processKbLight().setLog(std::move(log));
  hw.lease = processLightLease();
  return hw;
}

std::chrono::steady_clock::time_point BladeHardware::steadyNow() const {
  return monotonicNow ? monotonicNow() : std::chrono::steady_clock::now();
}

}  // namespace lumiwand
