#include "app/Lumiwand.h"
#include "backlight/KbLightProcess.h"
#include "backlight/dbus/DesktopLight.h"
#include "platform/qt/QtApplication.h"

int main(int argc, char** argv) {
  // The desktop's services come first: UPower and logind may set a light this user cannot.
  lumiwand::setProcessKbLightOpener(
      [] { return lumiwand::openKeyboardLight(lumiwand::LightEnvironment{}); });
  // A recording chosen in the window is read on a thread of its own.
  return lumiwand::qt::runApplication(argc, argv,
                                      lumiwand::ControllerPreparer(lumiwand::prepareLumiwand));
}
