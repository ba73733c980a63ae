/*
 * Plays a recorded reading through the lookup, open and call steps of getMotion. The lookup takes
 * the reading and moves the cursor; service and connection then carry copies of it. Failures that
 * lookup and open don't answer surface in the call.
 */
#include "motion/ReplayRegistry.h"

#include <algorithm>
#include <cerrno>

#include "motion/ReadingStatus.h"

namespace lumiwand {
namespace {

class ReplayConnection : public SensorConnection {
 public:
  explicit ReplayConnection(ReplayReading reading) : reading_(reading) {}

  ServiceStatus callStructMethod(std::uint32_t /*methodIndex*/,
                                 std::span<const std::uint8_t> /*request*/,
                                 std::span<std::uint8_t> answer, std::size_t& answerSize) override {
    if (reading_.status != kMotionOk) return EIO;
    const std::size_t written = std::min({answer.size(), answerSize, reading_.sample.size()});
    for (std::size_t i = 0; i < written; ++i) {
      // Keeps the two's complement byte, which getMotion sign-extends again: -3 is stored as 253
      // and read back as -3.
      answer[i] = static_cast<std::uint8_t>(static_cast<std::int8_t>(reading_.sample[i]));
    }
    answerSize = written;
    return kServiceSuccess;
  }

 private:
  ReplayReading reading_;
};

class ReplayService : public SensorService {
 public:
  explicit ReplayService(ReplayReading reading) : reading_(reading) {}

  ServiceStatus open(std::unique_ptr<SensorConnection>& connection) override {
    if (reading_.status == kMotionOpenFailed) return EACCES;
    // The connection needs its own copy, as getMotion releases the service before the call.
    connection = std::make_unique<ReplayConnection>(reading_);
    return kServiceSuccess;
  }

 private:
  ReplayReading reading_;
};

}  // namespace

ServiceStatus ReplayRegistry::findMatchingServices(
    std::string_view /*name*/, std::vector<std::unique_ptr<SensorService>>& matches) {
  if (readings_.empty()) return kServiceSuccess;
  const ReplayReading reading = readings_[next_];
  // Moves on before the status checks, so a failed reading is also used up; three readings give
  // indexes 0, 1, 2, 2.
  if (next_ + 1 < readings_.size()) ++next_;
  if (reading.status == kMotionLookupFailed) return EIO;
  if (reading.status == kMotionNoSensor) return kServiceSuccess;
  matches.push_back(std::make_unique<ReplayService>(reading));
  return kServiceSuccess;
}

}  // namespace lumiwand
