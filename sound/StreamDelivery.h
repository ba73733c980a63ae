#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "sound/SoundBankReader.h"
#include "sound/SoundDelivery.h"
#include "sound/SoundStream.h"

namespace lumiwand::sound {

// Every name on a playback stream of its own (SoundStream), from samples kept for as long as
// the player lives. Always the hum's way, which plays on from its first play; and every
// sound's on a server whose sample cache cannot be relied on (PipeWire). A server that does
// not rewind its sink to mix a new sound in at once is answered by priming: each name but the
// one that plays on keeps its next stream open ahead, so a play is heard one period later.
class StreamDelivery final : public SoundDelivery {
 public:
  // `playsOn`: the index of the name that is never primed (the hum).
  explicit StreamDelivery(std::size_t playsOn) : playsOn_(playsOn) {}

  void attach(pa_context* context) override;
  void detach() override;
  void give(std::size_t index, std::shared_ptr<const Sound> sound) override;
  bool keepsSounds() const override { return true; }
  void drop(std::size_t index) override { streams_[index].dropSound(); }
  void play(std::size_t index) override { streams_[index].play(); }
  void stop(std::size_t index) override { streams_[index].stop(); }
  bool isPlaying(std::size_t index) override { return streams_[index].isPlaying(); }
  void setVolume(pa_volume_t volume) override;

  // What the server does when a sound joins (PulseAudio rewinds, PipeWire does not): sets the
  // streams' buffers and whether they are primed, from now on.
  void setServerRewinds(bool rewinds);
  // Without the lock: see SoundStream::surelyPlayingAt.
  bool surelyPlayingAt(std::size_t index, SoundStream::Clock::time_point now) const {
    return streams_[index].surelyPlayingAt(now);
  }

 private:
  std::size_t playsOn_;
  std::array<SoundStream, kBankSize> streams_;
};

}  // namespace lumiwand::sound
