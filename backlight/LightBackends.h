#pragma once

#include <filesystem>
#include <memory>

#include "backlight/LedDevice.h"
#include "backlight/LightController.h"

namespace lumiwand {

// A light controller that fades the LED in software, opened on a back-end's device; refused when
// the system gives its worker no thread.
LightOpenResult openedOnDevice(std::unique_ptr<LedDevice> device);

// The back-end that needs no desktop service: the first keyboard LED under `sysfsRoot` whose
// brightness file this process may write. A keyboard LED it may not write is "found but
// refused".
LightOpenResult openSysfsKeyboardLight(const std::filesystem::path& sysfsRoot);

}  // namespace lumiwand
