#include "motion/linux/LiveSensor.h"

#include <algorithm>

namespace lumiwand::linux_sensors {
namespace {

class LiveConnection : public SensorConnection {
 public:
  explicit LiveConnection(std::shared_ptr<LiveSensor> sensor) : sensor_(std::move(sensor)) {}

  ServiceStatus callStructMethod(std::uint32_t /*methodIndex*/,
                                 std::span<const std::uint8_t> /*request*/,
                                 std::span<std::uint8_t> answer, std::size_t& answerSize) override {
    // Like the file-backed drivers, the sample does not depend on what the request holds.
    SensorRecord record{};
    if (const int error = sensor_->read(record); error != 0) return error;
    const std::size_t written = std::min({answer.size(), answerSize, record.size()});
    for (std::size_t i = 0; i < written; ++i) answer[i] = static_cast<std::uint8_t>(record[i]);
    answerSize = written;
    return kServiceSuccess;
  }

 private:
  std::shared_ptr<LiveSensor> sensor_;
};

}  // namespace

ServiceStatus openLiveSensor(const std::shared_ptr<LiveSensor>& sensor,
                             std::unique_ptr<SensorConnection>& connection) {
  if (const int error = sensor->open(); error != 0) return error;
  connection = std::make_unique<LiveConnection>(sensor);
  return kServiceSuccess;
}

}  // namespace lumiwand::linux_sensors
