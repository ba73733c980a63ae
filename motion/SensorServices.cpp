#include "motion/SensorServices.h"

#include <utility>

namespace lumiwand {
namespace {

// Stands in until the start-up wiring installs the process's registry: it has no services, so
// a reading before then finds no sensor instead of reading the machine behind the wiring's back.
class NoServices : public SensorRegistry {
 public:
  ServiceStatus findMatchingServices(
      std::string_view /*name*/,
      std::vector<std::unique_ptr<SensorService>>& /*matches*/) override {
    return kServiceSuccess;
  }
};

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
  static NoServices none;
  auto& services = processServices();
  return services.registry ? *services.registry : none;
}

std::string currentSensorName() { return currentSensorRegistry().sensorInUse(); }

SampleObserver* currentSampleObserver() { return processServices().observer.get(); }

}  // namespace lumiwand
