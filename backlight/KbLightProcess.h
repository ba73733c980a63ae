#pragma once

#include "backlight/KbLightClient.h"

namespace lumiwand {

// The one light client behind initKbBrightness, getKbBrightness and setKbBrightness; its
// backendName() tells which back-end drives the light once it is open.
KbLightClient& processKbLight();

// How the process's light opens, chosen before the first request (the program hands in the
// desktop back-ends). Without a choice the light is looked for in sysfs alone.
void setProcessKbLightOpener(KbLightClient::Opener open);

}  // namespace lumiwand
