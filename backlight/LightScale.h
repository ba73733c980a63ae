#pragma once

namespace lumiwand {

// The controller's 0..kLightScaleMax scale mapped linearly onto a device's 0..maxBrightness,
// rounding to the nearest step, both ways, except that a level above dark lights the device at
// least at its lowest step. Levels off the scale are pinned to its ends on the way to the device;
// a device value off its range is mapped as it is.
int scaleToDevice(int level, int maxBrightness);
int deviceToScale(int deviceLevel, int maxBrightness);

}  // namespace lumiwand
