#pragma once

#include <functional>
#include <memory>
#include <string>

namespace lumiwand::qt {

// Sounds by name from one folder of files named NAME.wav or NAME.ogg. One name, one sound:
// isPlaying and stop by name reach the sound that play started earlier. A name without a
// file plays nothing and is never playing. Without a sound server every call is silent.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual void play(const std::string& name) = 0;
  virtual void stop(const std::string& name) = 0;
  virtual bool isPlaying(const std::string& name) = 0;
  // How many of the bank's names have a file, and the folder they came from.
  virtual int soundsFound() const = 0;
  virtual std::string directory() const = 0;
  // True while nothing can be heard: no sound device, or the server went away.
  virtual bool isSilent() const { return false; }
  // The user's volume for every sound, 0..100.
  virtual void setVolume(int percent) { (void)percent; }
};

// The names every sound bank carries.
inline constexpr const char* kSoundBankNames[] = {
    "start0",  "idle0",  "on0",    "off0",   "swing0", "swing1",  "swing2",
    "swing3",  "swing4", "swing5", "swing6", "swing7", "strike0", "strike1",
    "strike2", "hit0",   "hit1",   "hit2",   "hit3",   "hit4"};

// The SDL2_mixer player (48 kHz, 512-frame buffer, one channel per name). warn receives one
// line when the sound server cannot be opened; the player then stays silent.
std::unique_ptr<SoundPlayer> makeSdlSoundPlayer(const std::string& directory,
                                                std::function<void(const std::string&)> warn);

}  // namespace lumiwand::qt
