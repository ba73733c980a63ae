#include "backlight/KbBrightness.h"

#include <iostream>

#include "backlight/KbLightClient.h"
#include "backlight/KbLightProcess.h"
#include "backlight/LightBackends.h"

namespace lumiwand {

KbLightClient& processKbLight() {
  static KbLightClient client([] { return openKeyboardLight(LightEnvironment{}); }, std::cerr);
  return client;
}

int initKbBrightness() { return processKbLight().init(); }

int getKbBrightness() { return processKbLight().get(); }

int setKbBrightness(int level, int fadeMs) { return processKbLight().set(level, fadeMs); }

}  // namespace lumiwand
