#include "app/Lumiwand.h"
#include "backlight/ControllerLight.h"
#include "backlight/KbLightProcess.h"
#include "backlight/dbus/DesktopLight.h"
#include "platform/qt/startup/QtApplication.h"

int main(int argc, char** argv) {
  // The desktop's services come first: UPower and logind may set a light this user cannot.
  lumiwand::setProcessKbLightOpener(
      [] { return lumiwand::openKeyboardLight(lumiwand::LightEnvironment{}); });
  // A controller's LEDs too: logind sets them for the session in front of the controller's seat.
  lumiwand::processControllerLight().setWriterOpener([](const lumiwand::KeyboardLed& led) {
    return lumiwand::openControllerLed(lumiwand::LightEnvironment{}, led);
  });
  // A recording chosen in the window is read on a thread of its own.
  return lumiwand::qt::runApplication(argc, argv,
                                      lumiwand::ControllerPreparer(lumiwand::prepareLumiwand));
}
