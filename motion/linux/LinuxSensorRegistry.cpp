/*
 * Turns a service name into services that can be opened and read. A lookup probes the drivers or
 * reuses the remembered devices and wraps each in a service; opening one opens the device's files,
 * or hands a live sensor to openLiveSensor; the method call then passes the files to the bounded
 * reader and decodes the texts. The reader is held by shared_ptr in the registry, its services and
 * their connections, so a connection may outlive the registry.
 */
#include "motion/linux/LinuxSensorRegistry.h"

#include <algorithm>
#include <cerrno>

#include "motion/linux/SensorDriver.h"

namespace lumiwand::linux_sensors {
namespace {

constexpr std::string_view kSysFolder = "sys";

// The files a device reads name it: one sensor's reading never decodes as another's.
std::string sourceName(const SensorDevice& device) {
  std::string name;
  // The newline after each path keeps lists apart that would otherwise join to the same text, such
  // as a, bc and ab, c.
  for (const auto& path : device.files) name.append(path.string()).push_back('\n');
  return name;
}

// Good for one reading: the first call gives the descriptors away to the reader, and a later call
// on the same connection answers EBADF.
class SysfsConnection : public SensorConnection {
 public:
  SysfsConnection(std::vector<UniqueFd> files, SensorDevice device,
                  std::shared_ptr<BoundedReader> reader)
      : files_(std::move(files)), device_(std::move(device)), reader_(std::move(reader)) {}

  ServiceStatus callStructMethod(std::uint32_t /*methodIndex*/,
                                 std::span<const std::uint8_t> /*request*/,
                                 std::span<std::uint8_t> answer, std::size_t& answerSize) override {
    // Every driver answers the sample whatever the request holds; the records only carry it.
    if (files_.empty()) return EBADF;
    auto result = reader_->readAll(sourceName(device_), std::move(files_));
    files_.clear();
    // With any other outcome the texts never reach decode.
    if (result.outcome != BoundedReader::Outcome::kRead &&
        result.outcome != BoundedReader::Outcome::kRecent) {
      return EIO;
    }
    const auto record = device_.decode(result.texts);
    if (!record) return EINVAL;
    // answerSize comes in as the caller's limit and leaves as the bytes written. The smallest of
    // the three sizes keeps the copy inside both the buffer and the record.
    const std::size_t written = std::min({answer.size(), answerSize, record->size()});
    for (std::size_t i = 0; i < written; ++i) answer[i] = static_cast<std::uint8_t>((*record)[i]);
    answerSize = written;
    return kServiceSuccess;
  }

 private:
  std::vector<UniqueFd> files_;
  SensorDevice device_;
  std::shared_ptr<BoundedReader> reader_;
};

class SysfsService : public SensorService {
 public:
  SysfsService(SensorDevice device, std::shared_ptr<BoundedReader> reader, double recordCountsPerG)
      : device_(std::move(device)),
        reader_(std::move(reader)),
        recordCountsPerG_(recordCountsPerG) {}

  ServiceStatus open(std::unique_ptr<SensorConnection>& connection) override {
    // Asked first because a live device lists no files: the loop below would open nothing and
    // still report success.
    if (device_.live) return openLiveSensor(device_.live, recordCountsPerG_, connection);
    std::vector<UniqueFd> files;
    for (const auto& path : device_.files) {
      int error = 0;
      // Opened in the order of the device's list, since decode finds each text by its position.
      files.push_back(openForReading(path, error));
      // Returning here lets go of the files already opened, and connection is left as it was.
      if (!files.back().valid()) return error != 0 ? error : EIO;
    }
    connection = std::make_unique<SysfsConnection>(std::move(files), device_, reader_);
    return kServiceSuccess;
  }

 private:
  SensorDevice device_;
  std::shared_ptr<BoundedReader> reader_;
  double recordCountsPerG_;
};

}  // namespace

LinuxSensorRegistry::LinuxSensorRegistry(std::filesystem::path sysRoot,
                                         std::chrono::milliseconds readDeadline, ProbePacing pacing)
    : tree_(std::move(sysRoot)),
      reader_(std::make_shared<BoundedReader>(ReadTiming{.deadline = readDeadline})),
      found_(std::move(pacing)) {}

ServiceStatus LinuxSensorRegistry::findMatchingServices(
    std::string_view name, std::vector<std::unique_ptr<SensorService>>& matches) {
  if (!tree_.hasFolder(kSysFolder)) return ENOENT;
  const auto probe = [&] {
    std::vector<SensorDevice> devices;
    for (const auto& driver : driversForService(name)) {
      for (auto& device : driver.probe(tree_)) {
        // A label the driver has set, such as a controller's own name, is kept.
        if (device.label.empty()) device.label = laptopSensorLabel(driver.name);
        devices.push_back(std::move(device));
      }
    }
    return devices;
  };
  const double recordScale = recordCountsPerG(name);
  const auto& devices = found_.devicesFor(name, probe);
  inUse_ = devices.empty() ? std::string() : devices.front().label;
  for (const auto& device : devices) {
    // The service gets its own copy of the device, so a later probe that replaces the remembered
    // list does not disturb it; a live sensor is shared between the copies.
    matches.push_back(std::make_unique<SysfsService>(device, reader_, recordScale));
  }
  // Finding no device is still a success, with nothing added to matches.
  return kServiceSuccess;
}

}  // namespace lumiwand::linux_sensors
