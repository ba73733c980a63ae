#pragma once

#include <string>

#include "sound/SoundPlayer.h"

namespace lumiwand::testing {

// A sound player that plays nothing, for window tests that need a desktop but no sound server.
class SilentPlayer : public sound::SoundPlayer {
 public:
  void play(const std::string&) override {}
  void stop(const std::string&) override {}
  bool isPlaying(const std::string&) override { return false; }
  int soundsFound() const override { return 0; }
  std::string directory() const override { return {}; }
};

}  // namespace lumiwand::testing
