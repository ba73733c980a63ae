#pragma once

#include <pulse/context.h>
#include <pulse/volume.h>

#include <cstddef>
#include <memory>

#include "sound/SoundFile.h"

namespace lumiwand::sound {

// One way of getting the bank's sounds heard through a connected sound server. A name is its
// index in kSoundBankNames. The player hands each name's decoded sound to the way that plays
// it on this server, and plays, stops and asks through it; what the way keeps on the server
// and per name is its own.
//
// Every call is made with the sound server's main loop locked.
class SoundDelivery {
 public:
  // A connection is ready: its context is usable until detach.
  virtual void attach(pa_context* context) = 0;
  // The connection is gone: everything of it is forgotten, nothing plays.
  virtual void detach() = 0;
  // The name's decoded sound, ready to be played this way.
  virtual void give(std::size_t index, std::shared_ptr<const Sound> sound) = 0;
  // Whether a sound given stays with this way for as long as it lives (then the player is done
  // holding it at once), or is let go once the server has it (then the way says when).
  virtual bool keepsSounds() const = 0;
  // Forgets the name's sound: this way it stays silent and is not playing (its file cannot be
  // read any more, or it plays another way on this server).
  virtual void drop(std::size_t index) = 0;

  // A play while the name still sounds starts it again (on a stream near its end, the replay
  // is queued behind it: SoundStream.h); a play before its sound is given is heard once it is.
  virtual void play(std::size_t index) = 0;
  virtual void stop(std::size_t index) = 0;
  virtual bool isPlaying(std::size_t index) = 0;
  // The loudness of every sound, from now on.
  virtual void setVolume(pa_volume_t volume) = 0;

 protected:
  SoundDelivery() = default;
  ~SoundDelivery() = default;
  SoundDelivery(const SoundDelivery&) = default;
  SoundDelivery& operator=(const SoundDelivery&) = default;
};

}  // namespace lumiwand::sound
