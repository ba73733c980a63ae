#include "motion/SensorServices.h"

#include <utility>

#include "motion/linux/LinuxSensorRegistry.h"

namespace lumiwand {
namespace {

struct ProcessServices {
  std::shared_ptr<SensorRegistry> registry;
  std::shared_ptr<SampleObserver> observer;
};

ProcessServices& processServices() {
  static ProcessServices services;
  return services;
}

}  // namespace

void installSensorRegistry(std::shared_ptr<SensorRegistry> registry) {
  processServices().registry = std::move(registry);
}

void installSampleObserver(std::shared_ptr<SampleObserver> observer) {
  processServices().observer = std::move(observer);
}

SensorRegistry& currentSensorRegistry() {
  auto& services = processServices();
  if (!services.registry) {
    services.registry = std::make_shared<linux_sensors::LinuxSensorRegistry>();
  }
  return *services.registry;
}

std::string currentSensorName() { return currentSensorRegistry().sensorInUse(); }

SampleObserver* currentSampleObserver() { return processServices().observer.get(); }

}  // namespace lumiwand
