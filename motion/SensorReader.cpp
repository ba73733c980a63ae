#include "motion/SensorReader.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "motion/MachineClass.h"
#include "motion/SensorServices.h"
#include "platform/Log.h"

namespace lumiwand {
namespace {

struct ServiceParameters {
  std::string_view name;
  std::uint32_t methodIndex;
  std::uint8_t fillByte;
};

constexpr ServiceParameters kI2cService{kI2cServiceName, 21, 0};
constexpr ServiceParameters kSmcService{kSmcServiceName, 5, 1};
constexpr ServiceParameters kPmuService{kPmuServiceName, 21, 0};

// The reader's messages are one source: while the sensor fails the same way, they are quieted.
constexpr std::string_view kSensorTopic = "sensor";

// The records carry structSize + 3 bytes. The bound keeps a nonsensical size from turning
// into a huge allocation; a record never holds fewer bytes than the sample needs.
constexpr std::int64_t kRecordExtraBytes = 3;
constexpr std::int64_t kMinRecordLength = kMotionSampleValues;
constexpr std::int64_t kMaxRecordLength = 4096;

ServiceParameters parametersFor(std::int32_t macType) {
  if (macType == kMachineClassI2c) return kI2cService;
  if (macType == kMachineClassSmc) return kSmcService;
  return kPmuService;
}

std::size_t recordLength(std::int32_t structSize) {
  return static_cast<std::size_t>(
      std::clamp(std::int64_t{structSize} + kRecordExtraBytes, kMinRecordLength, kMaxRecordLength));
}

}  // namespace

std::string_view sensorServiceName(std::int32_t macType) { return parametersFor(macType).name; }

std::int32_t getMotion(std::int32_t macType, std::int32_t structSize, std::int32_t* sample) {
  const std::size_t length = recordLength(structSize);
  const ServiceParameters service = parametersFor(macType);

  std::unique_ptr<SensorService> first;
  {
    std::vector<std::unique_ptr<SensorService>> matches;
    if (currentSensorRegistry().findMatchingServices(service.name, matches) != kServiceSuccess) {
      logToStandardError(kSensorTopic,
                         "IO Server '" + std::string(service.name) + "' returned error.");
      return kMotionLookupFailed;
    }
    if (!matches.empty()) first = std::move(matches.front());
    // The other matches are released here, before the first is tested or opened.
  }
  if (!first) {
    logToStandardError(kSensorTopic, "No motion sensor available");
    return kMotionNoSensor;
  }

  std::unique_ptr<SensorConnection> connection;
  const ServiceStatus opened = first->open(connection);
  first.reset();
  if (opened != kServiceSuccess || !connection) {
    logToStandardError(kSensorTopic, "Could not open motion sensor device");
    return kMotionOpenFailed;
  }

  std::vector<std::uint8_t> request(length, service.fillByte);
  std::vector<std::uint8_t> answer(length, 0);
  std::size_t answerSize = length;
  const ServiceStatus called =
      connection->callStructMethod(service.methodIndex, request, answer, answerSize);
  connection.reset();
  if (called != kServiceSuccess) {
    logToStandardOutput(kSensorTopic, "no coords");
    return kMotionReadFailed;
  }

  for (int i = 0; i < kMotionSampleValues; ++i) {
    // Each value is a signed byte of the record: the sign extension is the point.
    sample[i] = static_cast<std::int8_t>(  // NOLINT(bugprone-signed-char-misuse)
        answer[static_cast<std::size_t>(i)]);
  }
  if (SampleObserver* observer = currentSampleObserver()) observer->onSample(sample);
  return kMotionOk;
}

}  // namespace lumiwand
