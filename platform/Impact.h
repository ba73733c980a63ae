#pragma once

namespace lumiwand {

// What a motion tick struck with, checked hit first: the tick's arithmetic decides it, the
// sounds, the flash and the rumble follow it, and the live view marks it.
enum class Impact { kNone, kStrike, kHit };

}  // namespace lumiwand
