#include "app/Lumiwand.h"
#include "app/SourceNotice.h"
#include "backlight/ControllerLight.h"
#include "backlight/KbLightProcess.h"
#include "backlight/dbus/DesktopLight.h"
#include "diagnostics/UserNotice.h"
#include "motion/linux/SensorDriver.h"
#include "platform/qt/startup/QtApplication.h"
#include "update/VersionAlert.h"
#include "window/model/MotionPlotModel.h"

int main(int argc, char** argv) {
  // The logic words what the window shows in English; the window translates what it matches.
  for (const auto texts :
       {lumiwand::userNoticeTexts(), lumiwand::sourceNoticeTexts(), lumiwand::updateTexts(),
        lumiwand::motionPlotTexts(), lumiwand::linux_sensors::sensorLabelTexts()}) {
    lumiwand::declareUserTexts(texts);
  }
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
