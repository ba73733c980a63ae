#pragma once

#include "backlight/KbLightClient.h"

namespace lumiwand {

// The one light client behind initKbBrightness, getKbBrightness and setKbBrightness; its
// backendName() tells which back-end drives the light once it is open.
KbLightClient& processKbLight();

}  // namespace lumiwand
