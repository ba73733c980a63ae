#pragma once

#include <utility>

#include "motion/ReplayReadings.h"
#include "motion/SensorServices.h"

namespace lumiwand {

// Sensor services that play back recorded readings, one per lookup, for every service name.
// A failed reading fails at the step whose status it carries, so getMotion writes its usual
// message. After the last reading the last one repeats; with no readings there is no sensor.
class ReplayRegistry : public SensorRegistry {
 public:
  explicit ReplayRegistry(ReplayReadings readings) : readings_(std::move(readings)) {}

  ServiceStatus findMatchingServices(std::string_view name,
                                     std::vector<std::unique_ptr<SensorService>>& matches) override;

 private:
  ReplayReadings readings_;
  std::size_t next_ = 0;
};

}  // namespace lumiwand
