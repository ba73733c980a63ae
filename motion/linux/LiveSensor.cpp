/*
 * Serves a live sensor through the same connection interface as the file-backed ones.
 * openLiveSensor makes the sensor ready and wraps it; each method call then reads its latest state
 * and scales it into a record. A connection shares ownership of the sensor and never closes it, so
 * the device can stay open from one connection to the next and one connection can be read
 * repeatedly.
 */
#include "motion/linux/LiveSensor.h"

#include <algorithm>

namespace lumiwand::linux_sensors {
namespace {

class LiveConnection : public SensorConnection {
 public:
  LiveConnection(std::shared_ptr<LiveSensor> sensor, double recordCountsPerG)
      : sensor_(std::move(sensor)), recordCountsPerG_(recordCountsPerG) {}

  ServiceStatus callStructMethod(std::uint32_t /*methodIndex*/,
                                 std::span<const std::uint8_t> /*request*/,
                                 std::span<std::uint8_t> answer, std::size_t& answerSize) override {
    // Like the file-backed drivers, the sample does not depend on what the request holds.
    RecordAxesG acceleration;
    if (const int error = sensor_->read(acceleration); error != 0) return error;
    const SensorRecord record = recordFromG(acceleration.x, acceleration.y, recordCountsPerG_);
    // A buffer or limit shorter than the record gets only its first bytes, and answerSize then
    // tells how many.
    const std::size_t written = std::min({answer.size(), answerSize, record.size()});
    for (std::size_t i = 0; i < written; ++i) answer[i] = static_cast<std::uint8_t>(record[i]);
    answerSize = written;
    return kServiceSuccess;
  }

 private:
  std::shared_ptr<LiveSensor> sensor_;
  double recordCountsPerG_;
};

}  // namespace

ServiceStatus openLiveSensor(const std::shared_ptr<LiveSensor>& sensor, double recordCountsPerG,
                             std::unique_ptr<SensorConnection>& connection) {
  if (const int error = sensor->open(); error != 0) return error;
  connection = std::make_unique<LiveConnection>(sensor, recordCountsPerG);
  return kServiceSuccess;
}

}  // namespace lumiwand::linux_sensors
