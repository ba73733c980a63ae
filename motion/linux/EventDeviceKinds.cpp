#include "motion/linux/EventDeviceKinds.h"

#include <linux/input-event-codes.h>

namespace lumiwand::linux_sensors {
namespace {

// hid-wiimote reports the remote's accelerometer as raw 10-bit values minus their zero (0x200)
// and sets no resolution; a typical calibration puts 1 g about 26 steps of the 8-bit reading,
// that is 104 steps of the 10-bit one, from zero.
constexpr int kWiiRemoteCountsPerG = 104;
// hid-playstation (DualShock 4, DualSense) and hid-sony's DualShock 4 publish 8192 per g.
constexpr int kPlayStationCountsPerG = 8192;
// hid-nintendo publishes 4096 per g (+-8 g over 16 bits).
constexpr int kNintendoCountsPerG = 4096;

constexpr std::array<unsigned, 3> kXyz{ABS_X, ABS_Y, ABS_Z};
constexpr std::array<unsigned, 3> kRotationalXyz{ABS_RX, ABS_RY, ABS_RZ};

// First match wins, so the named controllers go before the generic accelerometer.
//
// Read axes, and why:
// - Wii Remote (x left, y along the remote, z out of the buttons): pointed forward with the
//   buttons up, gravity is on z; a swing moves x (sideways) and y (along the blade).
// - PlayStation controllers (x right, y out of the face, z toward the player, the same on the
//   DualShock 3, whose axes the driver turns to match): held flat in both hands, gravity is on
//   y; a swing moves x and z.
// - Nintendo Switch controllers (x toward the triggers, y left, z out of the face, the right
//   Joy-Con's axes turned by the driver to match): held flat, gravity is on z; read x and y.
// - Any other accelerometer (a laptop's or a tablet's, whose x and y lie in the keyboard or
//   screen plane): lying on a table, gravity is on z; read x and y, as the sysfs drivers do.
constexpr std::array kKinds{
    EventDeviceKind{"Wii Remote", "Nintendo Wii Remote Accelerometer", "", false, kRotationalXyz,
                    ABS_RX, ABS_RY, kWiiRemoteCountsPerG},
    EventDeviceKind{"PlayStation controller", "", " Motion Sensors", true, kXyz, ABS_X, ABS_Z,
                    kPlayStationCountsPerG},
    EventDeviceKind{"Nintendo Switch controller", "Nintendo Switch ", " IMU", true, kXyz, ABS_X,
                    ABS_Y, kNintendoCountsPerG},
    EventDeviceKind{"accelerometer", "", "", true, kXyz, ABS_X, ABS_Y, 0},
};

bool hasAxes(std::uint64_t absoluteAxes, const std::array<unsigned, 3>& axes) {
  for (const unsigned axis : axes) {
    if ((absoluteAxes & (std::uint64_t{1} << axis)) == 0) return false;
  }
  return true;
}

bool matches(const EventDeviceKind& kind, const EventCapabilities& device) {
  return device.name.starts_with(kind.namePrefix) &&
         device.name.find(kind.nameContains) != std::string_view::npos &&
         (device.accelerometerProperty || !kind.needsAccelerometerProperty) &&
         hasAxes(device.absoluteAxes, kind.accelAxes);
}

}  // namespace

std::span<const EventDeviceKind> eventDeviceKinds() { return kKinds; }

const EventDeviceKind* classifyEventDevice(const EventCapabilities& device) {
  for (const auto& kind : kKinds) {
    if (matches(kind, device)) return &kind;
  }
  return nullptr;
}

std::optional<double> countsPerG(const EventDeviceKind& kind, int axisResolution, int axisMaximum) {
  if (axisResolution > 0) return axisResolution;
  if (kind.defaultCountsPerG > 0) return kind.defaultCountsPerG;
  if (axisMaximum > 0) return axisMaximum / kAssumedFullScaleG;
  return std::nullopt;
}

}  // namespace lumiwand::linux_sensors
