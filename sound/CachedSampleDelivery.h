#pragma once

#include <pulse/def.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "sound/SampleNames.h"
#include "sound/SampleUpload.h"
#include "sound/ServerConnection.h"
#include "sound/SoundBankReader.h"
#include "sound/SoundDelivery.h"

namespace lumiwand::sound {

// Every name from the server's sample cache (PulseAudio): each sound goes in once, and a play
// is one request, mixed into the block the server is playing, so a strike starts within its
// next mix and nothing of ours runs while it sounds. The samples are let go once the server
// has answered their upload; the player reads them again should a new server need them.
//
// The cache is the server's, shared by every client and outliving us: what we put there is
// taken out by removeOurs when we go, and a run that could not (it crashed or was killed) has
// its sounds taken out by the next run that attaches.
class CachedSampleDelivery final : public SoundDelivery {
 public:
  // Once per upload, on the main loop: the server has the name's sound, or refused it and why.
  using Uploaded = std::function<void(std::size_t index, bool ok, const std::string& error)>;

  explicit CachedSampleDelivery(Uploaded uploaded) : uploaded_(std::move(uploaded)) {}
  CachedSampleDelivery(const CachedSampleDelivery&) = delete;
  CachedSampleDelivery& operator=(const CachedSampleDelivery&) = delete;

  void attach(pa_context* context) override;
  void detach() override;
  void give(std::size_t index, std::shared_ptr<const Sound> sound) override;
  bool keepsSounds() const override { return false; }
  void drop(std::size_t index) override;
  void play(std::size_t index) override;
  void stop(std::size_t index) override { endPlayback(index); }
  bool isPlaying(std::size_t index) override { return slots_[index].playing; }
  void setVolume(pa_volume_t volume) override { volume_ = volume; }

  // A playback (sink input) of the server changed.
  void onPlaybackEvent(pa_subscription_event_type_t type, std::uint32_t playback);
  // Ends what still plays and takes every sound we ever uploaded out of the cache, waiting for
  // the server at most kCleanUpDeadline with the loop unlocked meanwhile.
  void removeOurs(ServerConnection& connection);

 private:
  struct Slot {
    SampleUpload upload;
    // An upload was started under the name at some time: the server may hold it, acknowledged
    // or not, so it is removed at quit.
    bool uploadSent = false;
    bool cached = false;   // in the server's sample cache, as the server acknowledged
    bool refused = false;  // the server would not take it: silent until the next server
    bool wanted = false;   // played before it was in the cache: play it once it is
    bool playing = false;  // from play until the server ends the playback
    std::uint32_t playback = PA_INVALID_INDEX;
    // Every play and stop moves it on; the server's answer to an older play is then stale.
    std::uint64_t generation = 0;
    std::deque<std::uint64_t> answersDue;  // generations of the plays still to be answered
  };
  // What a play's answer needs to find its name, kept where the server's callback can reach it.
  struct AnswerTag {
    CachedSampleDelivery* delivery = nullptr;
    std::size_t index = 0;
  };

  void onUploaded(std::size_t index, bool ok, const std::string& error);
  void startPlayback(std::size_t index);
  void onPlayAnswer(std::size_t index, std::uint32_t playback);
  void endPlayback(std::size_t index);
  void onSampleListed(const pa_sample_info* sample);
  std::string sampleName(std::size_t index) const;

  Uploaded uploaded_;
  const SampleNames names_ = SampleNames::ofThisProcess();
  pa_context* context_ = nullptr;
  pa_volume_t volume_ = PA_VOLUME_NORM;
  std::array<Slot, kBankSize> slots_;
  std::array<AnswerTag, kBankSize> tags_ = tagsFor(this);

  static std::array<AnswerTag, kBankSize> tagsFor(CachedSampleDelivery* delivery);
};

}  // namespace lumiwand::sound
