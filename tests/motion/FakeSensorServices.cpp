/*
 * Finding services hands out fakes, opening a service makes a connection, and a struct call on
 * that writes the scripted bytes. All of them work on one registry by reference, so it must
 * outlive them; its live counts rise in constructors and fall in destructors, which shows a leak
 * as a nonzero count.
 */
#include "tests/motion/FakeSensorServices.h"

#include <algorithm>

namespace lumiwand::testing {
namespace {

class FakeConnection : public SensorConnection {
 public:
  FakeConnection(FakeSensorRegistry& registry, int index) : registry_(registry), index_(index) {
    ++registry_.liveConnections;
  }
  ~FakeConnection() override { --registry_.liveConnections; }

  // The method index and the request's bytes are the call's shape only: no driver reads them.
  ServiceStatus callStructMethod(std::uint32_t /*methodIndex*/,
                                 std::span<const std::uint8_t> /*request*/,
                                 std::span<std::uint8_t> answer, std::size_t& answerSize) override {
    // Recorded before answerSize is overwritten below, so it holds the capacity the caller passed
    // in. An empty answer counts as zeroed.
    registry_.calls.push_back(
        {index_, answerSize,
         std::all_of(answer.begin(), answer.end(), [](std::uint8_t b) { return b == 0; })});
    // Five scripted bytes into a three-byte buffer write three and report 3. The bytes are written
    // even when callStatus is a failure.
    const std::size_t n = std::min(answer.size(), registry_.answerBytes.size());
    std::copy_n(registry_.answerBytes.begin(), n, answer.begin());
    answerSize = n;
    return registry_.callStatus;
  }

 private:
  FakeSensorRegistry& registry_;
  int index_;
};

class FakeService : public SensorService {
 public:
  FakeService(FakeSensorRegistry& registry, int index) : registry_(registry), index_(index) {
    ++registry_.liveServices;
  }
  ~FakeService() override { --registry_.liveServices; }

  ServiceStatus open(std::unique_ptr<SensorConnection>& connection) override {
    registry_.opened.push_back(index_);
    // The attempt is already recorded here, so refused opens count too.
    if (registry_.openStatus != kServiceSuccess) return registry_.openStatus;
    connection = std::make_unique<FakeConnection>(registry_, index_);
    return kServiceSuccess;
  }

 private:
  FakeSensorRegistry& registry_;
  int index_;
};

}  // namespace

ServiceStatus FakeSensorRegistry::findMatchingServices(
    std::string_view name, std::vector<std::unique_ptr<SensorService>>& matches) {
  lookedUp.emplace_back(name);
  if (lookupStatus != kServiceSuccess) return lookupStatus;
  for (int i = 0; i < serviceCount; ++i) matches.push_back(std::make_unique<FakeService>(*this, i));
  return kServiceSuccess;
}

}  // namespace lumiwand::testing
