/*
 * Caches the devices of the last probe and decides when to probe again, from the name asked for,
 * the pacing and whether the first device is still there.
 */
#include "motion/linux/FoundDevices.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace lumiwand::linux_sensors {
namespace {

bool stillThere(const SensorDevice& device) {
  if (device.live) return device.live->present();
  return std::all_of(device.files.begin(), device.files.end(),
                     [](const std::filesystem::path& file) {
                       std::error_code error;
                       return std::filesystem::exists(file, error);
                     });
}

}  // namespace

FoundDevices::FoundDevices(ProbePacing pacing) : pacing_(std::move(pacing)) {}

// The reference is to the member list, so a later call that probes replaces what it shows.
const std::vector<SensorDevice>& FoundDevices::devicesFor(std::string_view name,
                                                          const Probe& probe) {
  if (!probeNeeded(name)) return devices_;
  // The devices found before stay held until the probe has answered, so a device found again
  // keeps its open node.
  std::vector<SensorDevice> found = probe();
  // Only the first device is the one in use; the rest stay listed but closed.
  for (std::size_t i = 1; i < found.size(); ++i) {
    if (found[i].live) found[i].live->close();
  }
  devices_ = std::move(found);
  name_ = std::string(name);
  pacing_.probed();
  return devices_;
}

bool FoundDevices::probeNeeded(std::string_view name) {
  if (name_ != name) return true;
  if (devices_.empty()) return pacing_.due();
  const SensorDevice& inUse = devices_.front();
  if (!stillThere(inUse)) {
    pacing_.expire();
    return true;
  }
  // A device read through files is kept while its files exist; a live one is probed again when
  // due, so another device can take first place.
  return inUse.live && pacing_.due();
}

}  // namespace lumiwand::linux_sensors
