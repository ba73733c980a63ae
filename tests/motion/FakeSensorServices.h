#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "motion/SensorServices.h"

namespace lumiwand::testing {

// What one method call saw.
struct RecordedCall {
  int serviceIndex;
  std::size_t answerCapacity;
  bool answerWasZeroed;
};

// A scriptable registry: how many services match, what each step answers, which bytes the
// method writes. It records every lookup, open, call and close.
class FakeSensorRegistry : public SensorRegistry {
 public:
  ServiceStatus lookupStatus = kServiceSuccess;
  int serviceCount = 1;
  ServiceStatus openStatus = kServiceSuccess;
  ServiceStatus callStatus = kServiceSuccess;
  std::vector<std::uint8_t> answerBytes{0, 0, 0};

  std::vector<std::string> lookedUp;
  std::vector<int> opened;
  std::vector<RecordedCall> calls;
  int liveServices = 0;
  int liveConnections = 0;

  ServiceStatus findMatchingServices(std::string_view name,
                                     std::vector<std::unique_ptr<SensorService>>& matches) override;
};

}  // namespace lumiwand::testing
