#include "backlight/dbus/LogindLedDevice.h"

#include <unistd.h>

#include <QDBusObjectPath>

namespace lumiwand {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
// logind resolves "auto" to the caller's own session.
const QString kOwnSessionPath = QStringLiteral("/org/freedesktop/login1/session/auto");
const QString kLedSubsystem = QStringLiteral("leds");

}  // namespace

std::unique_ptr<LogindLedDevice> LogindLedDevice::open(const std::string& busAddress,
                                                       KeyboardLed led) {
  auto link = std::make_unique<DBusLink>(busAddress);
  if (!link->isConnected()) return nullptr;
  std::unique_ptr<LogindLedDevice> device(new LogindLedDevice(std::move(link), std::move(led)));
  int current = 0;
  if (!device->read(current).ok()) return nullptr;

  // Writing back the level the LED already has asks logind whether it will set it for us,
  // without changing what the user sees.
  device->sessionPath_ = kOwnSessionPath;
  if (device->write(current).ok()) return device;

  QVariantList reply;
  const LightStatus found = device->link_->call(
      kService, kManagerPath, kManagerInterface, QStringLiteral("GetSessionByPID"),
      {QVariant::fromValue<quint32>(static_cast<quint32>(::getpid()))}, &reply);
  if (!found.ok() || reply.isEmpty()) return nullptr;
  device->sessionPath_ = reply.front().value<QDBusObjectPath>().path();
  if (device->sessionPath_.isEmpty() || !device->write(current).ok()) return nullptr;
  return device;
}

LogindLedDevice::LogindLedDevice(std::unique_ptr<DBusLink> link, KeyboardLed led)
    : link_(std::move(link)), led_(std::move(led)) {}

int LogindLedDevice::maxBrightness() const { return led_.maxBrightness; }

LightStatus LogindLedDevice::read(int& deviceLevel) {
  return readSysfsInt(led_.brightnessFile(), deviceLevel);
}

LightStatus LogindLedDevice::write(int deviceLevel) {
  return link_->call(kService, sessionPath_, kSessionInterface, QStringLiteral("SetBrightness"),
                     {kLedSubsystem, QString::fromStdString(led_.name),
                      QVariant::fromValue<quint32>(static_cast<quint32>(deviceLevel))});
}

std::string LogindLedDevice::name() const { return "logind " + led_.name; }

// The same LED as the direct write's, so instances that reach it either way share its level.
std::string LogindLedDevice::identity() const { return ledIdentity(led_); }

}  // namespace lumiwand
