#include "backlight/KbBrightness.h"

#include "backlight/KbLightClient.h"
#include "backlight/KbLightProcess.h"
#include "backlight/LightBackends.h"
#include "platform/Log.h"

namespace lumiwand {

KbLightClient& processKbLight() {
  static KbLightClient client([] { return openKeyboardLight(LightEnvironment{}); }, processLog());
  return client;
}

int initKbBrightness() { return processKbLight().init(); }

int getKbBrightness() { return processKbLight().get(); }

int setKbBrightness(int level, int fadeMs) { return processKbLight().set(level, fadeMs); }

}  // namespace lumiwand
