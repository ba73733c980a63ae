#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace lumiwand {

// The kernel-service model that getMotion walks through on every call: look up the services
// registered under a name, open the first, make one structure-in/structure-out method call,
// close. Statuses follow the kernel convention: 0 is success, anything else is a failure.
using ServiceStatus = int;
inline constexpr ServiceStatus kServiceSuccess = 0;

// An open connection; destroying it closes it.
class SensorConnection {
 public:
  virtual ~SensorConnection() = default;
  // Sends the request record and fills the answer record (already zeroed by the caller).
  // answerSize holds the answer's capacity on entry and the bytes the service wrote on return.
  virtual ServiceStatus callStructMethod(std::uint32_t methodIndex,
                                         std::span<const std::uint8_t> request,
                                         std::span<std::uint8_t> answer,
                                         std::size_t& answerSize) = 0;
};

// One registered service; destroying it releases it.
class SensorService {
 public:
  virtual ~SensorService() = default;
  // On success stores the connection and answers kServiceSuccess.
  virtual ServiceStatus open(std::unique_ptr<SensorConnection>& connection) = 0;
};

// Where services are looked up by name.
class SensorRegistry {
 public:
  virtual ~SensorRegistry() = default;
  // Fills matches with the services registered under name, in registry order (possibly none).
  // A status other than kServiceSuccess means the lookup itself failed.
  virtual ServiceStatus findMatchingServices(
      std::string_view name, std::vector<std::unique_ptr<SensorService>>& matches) = 0;
  // What the user would call the sensor the last lookup answered first, e.g. "Wireless
  // Controller Motion Sensors"; empty when it answered none or names no sensor (a replay).
  virtual std::string sensorInUse() const { return {}; }
};

// Sees every good sample that getMotion hands back.
class SampleObserver {
 public:
  virtual ~SampleObserver() = default;
  virtual void onSample(const std::int32_t* sample) = 0;
};

// The process's registry and observer. The start-up wiring (installSensorServices,
// motion/SensorSetup.h) installs the registry; until then, or after null is installed, getMotion
// finds no sensor. Installing null for the observer removes it.
void installSensorRegistry(std::shared_ptr<SensorRegistry> registry);
void installSampleObserver(std::shared_ptr<SampleObserver> observer);
SensorRegistry& currentSensorRegistry();
// The process registry's sensorInUse.
std::string currentSensorName();
SampleObserver* currentSampleObserver();

}  // namespace lumiwand
