#pragma once

#include <string>

namespace lumiwand::testing {

// The test's PulseAudio server (scripts/test-env.sh), stopped the way a crash leaves its clients
// and started again exactly as the script starts it: the same null sink as the default, and a
// reader on its monitor, left running as the script's is. Both wait a bounded time for the
// server to go or answer; false if it did not.
bool stopTestSoundServer();
bool startTestSoundServer(const std::string& sink);

}  // namespace lumiwand::testing
