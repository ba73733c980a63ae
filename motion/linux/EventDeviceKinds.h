#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The kinds of input-event accelerometer the event driver knows. The kernel's convention for an
// accelerometer node is INPUT_PROP_ACCELEROMETER with ABS_X/ABS_Y/ABS_Z in units per g (the
// axis resolution); a few drivers break it, so each kind says how its node is recognised, which
// axes carry acceleration and which two of them feed the record.
namespace lumiwand::linux_sensors {

// What sysfs says about an input device, before anyone opens it.
struct EventCapabilities {
  std::string_view name;
  bool accelerometerProperty = false;
  std::uint64_t absoluteAxes = 0;  // bit N set: the device reports ABS code N
};

struct EventDeviceKind {
  std::string_view label;  // shown by --sensor list
  // How the node is recognised by name: both must hold; an empty one holds for any name.
  std::string_view namePrefix;
  std::string_view nameContains;
  bool needsAccelerometerProperty;
  std::array<unsigned, 3> accelAxes;  // the ABS codes of the accelerometer's x, y and z
  // The two axes the record's x and y come from: the ones a swing moves while the device is
  // held the natural way; the third axis is left out because it carries gravity then.
  unsigned recordXAxis;
  unsigned recordYAxis;
  // Counts per g for a device whose axes carry no resolution; 0 when the kind is too broad to
  // name one, and the axis range is read as kAssumedFullScaleG instead.
  int defaultCountsPerG;
};

// The kind of a device, or nullopt when it is not an accelerometer this driver reads.
const EventDeviceKind* classifyEventDevice(const EventCapabilities& device);

// The commonest accelerometer range: an unknown device without a resolution is taken to span
// +-2 g over its axis range, which a wrong guess turns into a weaker or stronger blade, never
// into a dead one.
inline constexpr double kAssumedFullScaleG = 2.0;

// Counts per g for an axis: its resolution when the device gives one, else the kind's default,
// else the axis maximum read as kAssumedFullScaleG; nullopt when none of them is usable.
std::optional<double> countsPerG(const EventDeviceKind& kind, int axisResolution, int axisMaximum);

// Every kind, in the order they are tried.
std::span<const EventDeviceKind> eventDeviceKinds();

}  // namespace lumiwand::linux_sensors
