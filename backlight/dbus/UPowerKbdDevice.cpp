/*
 * Drives the keyboard light through blocking calls to UPower over one D-Bus connection. Opening
 * succeeds only once the service has answered with a positive maximum, which the object then
 * keeps, while the level is asked for afresh on each read. Both integer queries go through one
 * helper that turns an unusable reply into an error status.
 */
#include "backlight/dbus/UPowerKbdDevice.h"

#include <cstdlib>

namespace lumiwand {
namespace {

const QString kService = QStringLiteral("org.freedesktop.UPower");
const QString kPath = QStringLiteral("/org/freedesktop/UPower/KbdBacklight");
const QString kInterface = QStringLiteral("org.freedesktop.UPower.KbdBacklight");

}  // namespace

std::unique_ptr<UPowerKbdDevice> UPowerKbdDevice::open(const std::string& busAddress) {
  auto link = std::make_unique<DBusLink>(busAddress);
  if (!link->isConnected()) return nullptr;
  // The maximum starts at 0 because the query that supplies it is a member function and needs the
  // object first.
  std::unique_ptr<UPowerKbdDevice> device(new UPowerKbdDevice(std::move(link), 0, busAddress));
  int maxBrightness = 0;
  // A maximum of zero or less leaves no level to set, so it counts as no light.
  if (!device->callForInt("GetMaxBrightness", maxBrightness).ok() || maxBrightness <= 0) {
    return nullptr;
  }
  device->maxBrightness_ = maxBrightness;
  return device;
}

UPowerKbdDevice::UPowerKbdDevice(std::unique_ptr<DBusLink> link, int maxBrightness,
                                 std::string busAddress)
    : link_(std::move(link)), maxBrightness_(maxBrightness), busAddress_(std::move(busAddress)) {}

int UPowerKbdDevice::maxBrightness() const { return maxBrightness_; }

LightStatus UPowerKbdDevice::read(int& deviceLevel) {
  return callForInt("GetBrightness", deviceLevel);
}

LightStatus UPowerKbdDevice::write(int deviceLevel) {
  return link_->call(kService, kPath, kInterface, QStringLiteral("SetBrightness"),
                     {QVariant::fromValue<qint32>(deviceLevel)});
}

std::string UPowerKbdDevice::name() const { return "upower KbdBacklight"; }

// The light of the UPower on this bus: every instance on the machine's system bus shares it, one
// on a bus of its own (a test's) has another.
std::string UPowerKbdDevice::identity() const {
  const char* systemBus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const std::string bus =
      !busAddress_.empty() ? busAddress_ : (systemBus != nullptr ? systemBus : "system");
  return "upower " + bus;
}

LightStatus UPowerKbdDevice::callForInt(const char* method, int& value) {
  QVariantList reply;
  LightStatus status =
      link_->call(kService, kPath, kInterface, QString::fromLatin1(method), {}, &reply);
  if (!status.ok()) return status;
  bool isNumber = false;
  // An empty reply leaves isNumber false, so it ends in the same EIO as a value that won't
  // convert, and the caller's value stays untouched.
  const int answer = reply.isEmpty() ? 0 : reply.front().toInt(&isNumber);
  if (!isNumber) return LightStatus::error(EIO, std::string(method) + " gave no number");
  value = answer;
  return status;
}

}  // namespace lumiwand
