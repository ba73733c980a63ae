#include "app/BladeHardware.h"

#include "backlight/KbBrightness.h"
#include "motion/SensorReader.h"

namespace lumiwand {

BladeHardware BladeHardware::system() {
  BladeHardware hw;
  hw.getMotion = [](std::int32_t macType, std::int32_t structSize, std::int32_t* sample) {
    return lumiwand::getMotion(macType, structSize, sample);
  };
  hw.getKbBrightness = [] { return lumiwand::getKbBrightness(); };
  hw.setKbBrightness = [](int level, int fadeMs) {
    return lumiwand::setKbBrightness(level, fadeMs);
  };
  hw.now = [] { return std::time(nullptr); };
  hw.monotonicNow = [] { return std::chrono::steady_clock::now(); };
  return hw;
}

}  // namespace lumiwand
