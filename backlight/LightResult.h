#pragma once

namespace lumiwand {

// What the keyboard light's functions answer (backlight/KbBrightness.h), apart from the level a
// read returns. The --verbose "light ... -> RESULT" lines show these values.
inline constexpr int kLightTaken = 1;        // set: the light took the level; init: it is open
inline constexpr int kLightUnavailable = 0;  // no light, or busy: nothing was written
inline constexpr int kLightFailed = -1;      // any other failure, told on standard error

}  // namespace lumiwand
