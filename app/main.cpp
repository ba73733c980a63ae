#include "app/Lumiwand.h"
#include "backlight/KbLightProcess.h"
#include "backlight/dbus/DesktopLight.h"
#include "platform/qt/QtApplication.h"

int main(int argc, char** argv) {
  // The desktop's services come first: UPower and logind may set a light this user cannot.
  lumiwand::setProcessKbLightOpener(
      [] { return lumiwand::openKeyboardLight(lumiwand::LightEnvironment{}); });
  return lumiwand::qt::runApplication(argc, argv, lumiwand::makeLumiwand);
}
