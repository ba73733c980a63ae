#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/Desktop.h"

namespace lumiwand::qt {

// Intervals at or below this need Qt's precise timer: the coarse one may drift by 5 %, which
// on a 10 ms hum keep-alive would be audible as gaps.
inline constexpr std::chrono::milliseconds kPreciseTimerUpTo{20};

// A repeating QTimer behind the Timer interface. Its first call comes one interval after
// start. Invalidating or destroying the handle, even from inside the callback, stops it for
// good; the QTimer itself is deleted once control is back in the event loop.
std::unique_ptr<Timer> startRepeatingTimer(std::chrono::milliseconds interval,
                                           std::function<void()> action);

}  // namespace lumiwand::qt
