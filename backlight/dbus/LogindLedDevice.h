#pragma once

#include <memory>
#include <string>

#include "backlight/LedDevice.h"
#include "backlight/SysfsLeds.h"
#include "backlight/dbus/DBusLink.h"

namespace lumiwand {

// A keyboard LED that logind sets on behalf of the user's session (its brightness file stays
// root's); the level is read back from the LED's own brightness file.
class LogindLedDevice final : public LedDevice {
 public:
  // The LED through the caller's session on the bus at `busAddress` (empty: the system bus),
  // or nullptr when logind will not set it for this process.
  static std::unique_ptr<LogindLedDevice> open(const std::string& busAddress, KeyboardLed led);

  int maxBrightness() const override;
  LightStatus read(int& deviceLevel) override;
  LightStatus write(int deviceLevel) override;
  std::string name() const override;
  std::string identity() const override;

 private:
  LogindLedDevice(std::unique_ptr<DBusLink> link, KeyboardLed led);

  std::unique_ptr<DBusLink> link_;
  KeyboardLed led_;
  QString sessionPath_;
};

}  // namespace lumiwand
