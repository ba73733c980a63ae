// IIO accelerometers (most current laptops and convertibles): per-axis raw counts, turned into
// m/s^2 as (raw + offset) * scale, then rotated into the machine's frame by the mount matrix.
// A convertible has one accelerometer in the base and one in the lid; the base moves with the
// keyboard, so it is preferred.
#include <array>
#include <string>

#include "motion/linux/SensorDriver.h"
#include "platform/SysfsParsers.h"

namespace lumiwand::linux_sensors {

using sysfs::parseDecimal;
using sysfs::parseInteger;
using sysfs::parseMountMatrix;

namespace {

constexpr std::string_view kIioDevices = "sys/bus/iio/devices";
constexpr std::array<std::string_view, 3> kAxes{"x", "y", "z"};
constexpr std::array<std::string_view, 2> kMountMatrixNames{"in_accel_mount_matrix",
                                                            "mount_matrix"};
constexpr std::string_view kBaseMark = "base";
constexpr double kDefaultScale = 1.0;  // a driver that publishes no scale reports m/s^2 already
constexpr double kDefaultOffset = 0.0;

// The largest size_t, which no index into a device's files can reach.
constexpr std::size_t kNoFile = static_cast<std::size_t>(-1);

// Where each attribute sits among the texts of one reading; kNoFile when the device has none.
struct IioLayout {
  // Has no kNoFile default, because describe fills all three and runs only for a device that
  // isAccelerometer accepted.
  std::array<std::size_t, 3> raw{};
  std::array<std::size_t, 3> scale{kNoFile, kNoFile, kNoFile};
  std::array<std::size_t, 3> offset{kNoFile, kNoFile, kNoFile};
  std::size_t mountMatrix = kNoFile;
};

// A missing attribute gives the fallback, while one whose text does not parse gives nullopt, so
// the reading fails instead of being computed with a wrong scale or offset.
std::optional<double> optionalDecimal(std::span<const std::string> texts, std::size_t index,
                                      double fallback) {
  if (index == kNoFile) return fallback;
  return parseDecimal(texts[index]);
}

std::optional<SensorRecord> decodeIio(const IioLayout& layout, std::span<const std::string> texts) {
  std::array<double, 3> acceleration{};
  for (std::size_t axis = 0; axis < kAxes.size(); ++axis) {
    const auto raw = parseInteger(texts[layout.raw[axis]]);
    const auto scale = optionalDecimal(texts, layout.scale[axis], kDefaultScale);
    const auto offset = optionalDecimal(texts, layout.offset[axis], kDefaultOffset);
    if (!raw || !scale || !offset) return std::nullopt;
    // The offset is in raw counts, so it is added before scaling: raw 1000, offset -20 and scale
    // 0.01 give 9.8 m/s^2, which is about 1 g in the record.
    acceleration[axis] = (static_cast<double>(*raw) + *offset) * *scale;
  }
  if (layout.mountMatrix != kNoFile) {
    const auto matrix = parseMountMatrix(texts[layout.mountMatrix]);
    if (!matrix) return std::nullopt;
    std::array<double, 3> rotated{};
    // Each row yields one axis of the machine's frame. Rows (0,-1,0), (1,0,0), (0,0,1) turn (0,
    // 9.8, 0) into (-9.8, 0, 0). The sensor's z can end up in the machine's x or y, which is why
    // all three axes are read although the record takes two. The sums go into a separate array
    // because every row needs the unrotated values.
    for (std::size_t row = 0; row < rotated.size(); ++row) {
      for (std::size_t column = 0; column < acceleration.size(); ++column) {
        rotated[row] += (*matrix)[row][column] * acceleration[column];
      }
    }
    acceleration = rotated;
  }
  return smcRecordFromG(acceleration[0] / kStandardGravity, acceleration[1] / kStandardGravity);
}

std::string attribute(std::string_view device, std::string_view name) {
  std::string path(kIioDevices);
  path.append("/").append(device).append("/").append(name);
  return path;
}

std::string axisAttribute(std::string_view axis, std::string_view suffix) {
  std::string name = "in_accel_";
  name.append(axis).append("_").append(suffix);
  return name;
}

// All three raw files are required, since decodeIio reads every axis; other IIO devices, such as
// light sensors, drop out here.
bool isAccelerometer(const SysfsTree& tree, std::string_view device) {
  for (const auto axis : kAxes) {
    if (!tree.hasFile(attribute(device, axisAttribute(axis, "raw")))) return false;
  }
  return true;
}

// Either attribute is enough, and the mark may stand anywhere in the text, so a label of
// accel-base matches.
bool sitsInBase(const SysfsTree& tree, std::string_view device) {
  return tree.readSmall(attribute(device, "label")).find(kBaseMark) != std::string::npos ||
         tree.readSmall(attribute(device, "location")).find(kBaseMark) != std::string::npos;
}

// Builds the file list and the layout together, so that each index in the layout points at the
// text of the file added for it. With one shared scale, no offset and a mount matrix, the files
// are x raw 0, scale 1, y raw 2, scale 3, z raw 4, scale 5, matrix 6; the shared file is listed
// once per axis.
SensorDevice describe(const SysfsTree& tree, std::string_view device) {
  SensorDevice sensor;
  IioLayout layout;
  const auto add = [&](const std::string& relative) {
    sensor.files.push_back(tree.path(relative));
    return sensor.files.size() - 1;
  };
  // A per-axis attribute wins over the shared one; neither means the default.
  const auto addFirstOf = [&](const std::string& own, const std::string& shared) {
    if (tree.hasFile(own)) return add(own);
    if (tree.hasFile(shared)) return add(shared);
    return kNoFile;
  };
  for (std::size_t axis = 0; axis < kAxes.size(); ++axis) {
    layout.raw[axis] = add(attribute(device, axisAttribute(kAxes[axis], "raw")));
    layout.scale[axis] = addFirstOf(attribute(device, axisAttribute(kAxes[axis], "scale")),
                                    attribute(device, "in_accel_scale"));
    layout.offset[axis] = addFirstOf(attribute(device, axisAttribute(kAxes[axis], "offset")),
                                     attribute(device, "in_accel_offset"));
  }
  // The first name that exists wins, so at most one matrix is applied.
  for (const auto name : kMountMatrixNames) {
    if (tree.hasFile(attribute(device, name))) {
      layout.mountMatrix = add(attribute(device, name));
      break;
    }
  }
  // The layout is captured by value because decode is called long after this function has
  // returned.
  sensor.decode = [layout](std::span<const std::string> texts) { return decodeIio(layout, texts); };
  return sensor;
}

}  // namespace

// The order of the answer decides which sensor is used, as the first device found is the one read.
// Sensors in the base come first, and within each group the order of the folder listing is kept.
std::vector<SensorDevice> probeIioAccelerometers(const SysfsTree& tree) {
  std::vector<SensorDevice> inBase;
  std::vector<SensorDevice> elsewhere;
  for (const auto& device : tree.list(kIioDevices)) {
    if (!isAccelerometer(tree, device)) continue;
    (sitsInBase(tree, device) ? inBase : elsewhere).push_back(describe(tree, device));
  }
  for (auto& sensor : elsewhere) inBase.push_back(std::move(sensor));
  return inBase;
}

}  // namespace lumiwand::linux_sensors
