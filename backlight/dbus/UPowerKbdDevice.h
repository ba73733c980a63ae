#pragma once

#include <memory>
#include <string>

#include "backlight/LedDevice.h"
#include "backlight/dbus/DBusLink.h"

namespace lumiwand {

// The keyboard light as UPower offers it to any user on the system bus.
class UPowerKbdDevice final : public LedDevice {
 public:
  // The device on the bus at `busAddress` (empty: the system bus), or nullptr when the bus
  // has no UPower keyboard light.
  static std::unique_ptr<UPowerKbdDevice> open(const std::string& busAddress);

  int maxBrightness() const override;
  LightStatus read(int& deviceLevel) override;
  LightStatus write(int deviceLevel) override;
  std::string name() const override;
  std::string identity() const override;

 private:
  UPowerKbdDevice(std::unique_ptr<DBusLink> link, int maxBrightness, std::string busAddress);
  LightStatus callForInt(const char* method, int& value);

  std::unique_ptr<DBusLink> link_;
  int maxBrightness_;
  std::string busAddress_;
};

}  // namespace lumiwand
