#include "sound/StreamDelivery.h"

#include <utility>

namespace lumiwand::sound {

void StreamDelivery::attach(pa_context* context) {
  for (SoundStream& stream : streams_) stream.attach(context);
}

void StreamDelivery::detach() {
  for (SoundStream& stream : streams_) stream.detach();
}

void StreamDelivery::give(std::size_t index, std::shared_ptr<const Sound> sound) {
  streams_[index].setSound(std::move(sound));
}

void StreamDelivery::setVolume(pa_volume_t volume) {
  for (SoundStream& stream : streams_) stream.setVolume(volume);
}

void StreamDelivery::setServerRewinds(bool rewinds) {
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    streams_[i].setServerRewinds(rewinds);
    // PulseAudio rewinds to mix a sound in at once; PipeWire does not, so there a sound is
    // heard sooner from a stream opened ahead. Not the one that plays on from its first play.
    streams_[i].setPrimed(!rewinds && i != playsOn_);
  }
}

}  // namespace lumiwand::sound
