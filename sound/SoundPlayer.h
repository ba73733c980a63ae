#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/SoundBank.h"

namespace lumiwand::sound {

// Sounds by name from one folder of files named NAME.wav or NAME.ogg; the names it loads are
// kSoundBankNames (platform/SoundBank.h). One name, one sound: isPlaying and stop by name reach
// the sound that play started earlier. A name without a file plays nothing and is never
// playing. Without a sound server every call is silent.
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

// The player on the desktop's sound server (PulseAudio, or PipeWire through its PulseAudio
// service). The hum plays on a long-buffered stream of its own. How the other sounds play
// depends on the server. On PulseAudio each goes into the server's sample cache once and plays
// from there on request (CachedSampleDelivery.h), so a strike starts within the server's next
// mix and nothing of ours runs while it sounds; once the server has a sound, the player keeps no
// copy and reads the file again should the server be lost or restarted. What it put in the
// cache goes when it does, and a run that could not take its sounds out (it crashed or was
// killed) has them taken out by the next run that connects. On PipeWire, whose cache cannot be
// relied on, every sound plays on a stream of its own, opened ahead (StreamDelivery.h). A sound
// that plays on a stream (the hum everywhere, every sound on PipeWire) keeps its samples in
// memory for as long as the player lives. Files are decoded off the caller's thread, each within
// the limits of SoundFile.h.
//
// warn receives one line per problem: a file that cannot be played, no sound server at start,
// no thread to read the files with, the server going away and coming back, a quit that could
// not wait for a file still being read. Without a server every call is silent and the player
// tries again every 2 s. Lines found on other threads reach warn on the caller's thread, at its
// next call.
std::unique_ptr<SoundPlayer> makeSoundPlayer(const std::string& directory,
                                             std::function<void(const std::string&)> warn);

}  // namespace lumiwand::sound
