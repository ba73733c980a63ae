#pragma once

namespace lumiwand {

// The keyboard light of this process. Call from the main thread only; no call waits for the
// light, whose own thread makes the device calls and reports a failure with the next request.
// The answers 1, 0 and -1 are the results of backlight/LightResult.h.

// 1 if the light is open, 0 if not. The first call of any of the three opens it, once.
int initKbBrightness();
// The level the light last showed, 0 without a light, before its first read or while it is
// busy, -1 on any other failure.
int getKbBrightness();
// 1 if the light took the level, 0 without a light or while it is busy, -1 on any other
// failure. A fade time above 0 fades over that many milliseconds; 0 or less sets at once.
int setKbBrightness(int level, int fadeMs);

}  // namespace lumiwand
