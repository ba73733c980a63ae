/*
 * Plain functions over a single process-wide client, which is built on first use and opens its
 * light through a replaceable opener.
 */
#include "backlight/KbBrightness.h"

#include "backlight/KbLightClient.h"
#include "backlight/KbLightProcess.h"
#include "backlight/LightBackends.h"
#include "platform/Log.h"

namespace lumiwand {
namespace {

KbLightClient::Opener& processOpener() {
  static KbLightClient::Opener opener = [] { return openSysfsKeyboardLight("/"); };
  return opener;
}

}  // namespace

KbLightClient& processKbLight() {
  // The opener is looked up when the client opens, not when it is built, so a choice made between
  // the two still counts.
  static KbLightClient client([] { return processOpener()(); }, processLog());
  return client;
}

void setProcessKbLightOpener(KbLightClient::Opener open) { processOpener() = std::move(open); }

int initKbBrightness() { return processKbLight().init(); }

int getKbBrightness() { return processKbLight().get(); }

int setKbBrightness(int level, int fadeMs) { return processKbLight().set(level, fadeMs); }

}  // namespace lumiwand
