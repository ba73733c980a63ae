#include "sound/CachedSampleDelivery.h"

#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/scache.h>

#include <chrono>
#include <thread>
#include <utility>

namespace lumiwand::sound {
namespace {

// At exit our sounds are taken out of the server's cache, waiting this long at most.
constexpr auto kCleanUpDeadline = std::chrono::seconds(1);
constexpr auto kCleanUpPoll = std::chrono::milliseconds(5);

void killPlayback(pa_context* context, std::uint32_t playback) {
  if (context == nullptr) return;
  if (pa_operation* op = pa_context_kill_sink_input(context, playback, nullptr, nullptr))
    pa_operation_unref(op);
}

}  // namespace

std::array<CachedSampleDelivery::AnswerTag, kBankSize> CachedSampleDelivery::tagsFor(
    CachedSampleDelivery* delivery) {
  std::array<AnswerTag, kBankSize> tags;
  for (std::size_t i = 0; i < kBankSize; ++i) tags[i] = AnswerTag{delivery, i};
  return tags;
}

// A run of ours that crashed or was killed left its sounds in the cache, where they would stay
// until the server restarts: whichever of our runs attaches next takes them out.
void CachedSampleDelivery::attach(pa_context* context) {
  context_ = context;
  if (pa_operation* op = pa_context_get_sample_info_list(
          context_,
          [](pa_context*, const pa_sample_info* sample, int eol, void* self) {
            if (eol == 0 && sample != nullptr)
              static_cast<CachedSampleDelivery*>(self)->onSampleListed(sample);
          },
          this))
    pa_operation_unref(op);
}

void CachedSampleDelivery::onSampleListed(const pa_sample_info* sample) {
  if (sample->name == nullptr || !names_.isLeftOver(sample->name) || context_ == nullptr) return;
  if (pa_operation* op = pa_context_remove_sample(context_, sample->name, nullptr, nullptr))
    pa_operation_unref(op);
}

void CachedSampleDelivery::detach() {
  context_ = nullptr;
  for (Slot& slot : slots_) {
    slot.upload.cancel();
    slot.cached = slot.refused = slot.wanted = slot.playing = false;
    slot.playback = PA_INVALID_INDEX;
    slot.answersDue.clear();
    ++slot.generation;
  }
}

void CachedSampleDelivery::give(std::size_t index, std::shared_ptr<const Sound> sound) {
  slots_[index].uploadSent = true;
  slots_[index].upload.start(
      context_, sampleName(index), std::move(sound),
      [this, index](bool ok, const std::string& why) { onUploaded(index, ok, why); });
}

void CachedSampleDelivery::onUploaded(std::size_t index, bool ok, const std::string& error) {
  // Told first: the player lets the samples go either way, and names a refusal.
  uploaded_(index, ok, error);
  Slot& slot = slots_[index];
  if (!ok) {
    slot.refused = true;
    slot.wanted = slot.playing = false;
    return;
  }
  slot.cached = true;
  if (slot.wanted) {
    slot.wanted = false;
    startPlayback(index);
  }
}

void CachedSampleDelivery::drop(std::size_t index) {
  slots_[index].wanted = slots_[index].playing = false;
}

void CachedSampleDelivery::play(std::size_t index) {
  Slot& slot = slots_[index];
  if (slot.refused) return;
  // Playing a name again cuts what it still plays: a restart.
  endPlayback(index);
  slot.playing = true;
  if (slot.cached) {
    startPlayback(index);
  } else {
    slot.wanted = true;
  }
}

void CachedSampleDelivery::startPlayback(std::size_t index) {
  Slot& slot = slots_[index];
  pa_proplist* props = pa_proplist_new();
  pa_operation* op = pa_context_play_sample_with_proplist(
      context_, sampleName(index).c_str(), nullptr, volume_, props,
      [](pa_context*, std::uint32_t playback, void* tag) {
        const auto* answer = static_cast<AnswerTag*>(tag);
        answer->delivery->onPlayAnswer(answer->index, playback);
      },
      &tags_[index]);
  pa_proplist_free(props);
  if (op == nullptr) {
    slot.playing = false;
    return;
  }
  slot.answersDue.push_back(slot.generation);
  pa_operation_unref(op);
}

void CachedSampleDelivery::onPlayAnswer(std::size_t index, std::uint32_t playback) {
  Slot& slot = slots_[index];
  if (slot.answersDue.empty()) return;
  const std::uint64_t generation = slot.answersDue.front();
  slot.answersDue.pop_front();
  if (playback == PA_INVALID_INDEX) {
    if (generation == slot.generation) slot.playing = false;
    return;
  }
  if (generation != slot.generation) {
    // Stopped or played again while the server was starting it.
    killPlayback(context_, playback);
    return;
  }
  slot.playback = playback;
}

void CachedSampleDelivery::onPlaybackEvent(pa_subscription_event_type_t type,
                                           std::uint32_t playback) {
  if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_REMOVE) return;
  for (Slot& slot : slots_) {
    if (slot.playback != playback) continue;
    slot.playback = PA_INVALID_INDEX;
    slot.playing = false;
  }
}

void CachedSampleDelivery::endPlayback(std::size_t index) {
  Slot& slot = slots_[index];
  ++slot.generation;
  slot.wanted = slot.playing = false;
  if (slot.playback != PA_INVALID_INDEX) killPlayback(context_, slot.playback);
  slot.playback = PA_INVALID_INDEX;
}

// What we put in the cache goes when we do, also an upload the server finished but had not yet
// acknowledged. So do our sounds still playing from it, which the server would otherwise play
// out after we quit.
void CachedSampleDelivery::removeOurs(ServerConnection& connection) {
  if (context_ == nullptr) return;
  pa_operation* last = nullptr;
  for (std::size_t i = 0; i < kBankSize; ++i) {
    endPlayback(i);
    slots_[i].upload.cancel();
    if (!slots_[i].uploadSent) continue;
    if (last != nullptr) pa_operation_unref(last);
    last = pa_context_remove_sample(context_, sampleName(i).c_str(), nullptr, nullptr);
  }
  if (last == nullptr) return;
  const auto end = std::chrono::steady_clock::now() + kCleanUpDeadline;
  while (pa_operation_get_state(last) == PA_OPERATION_RUNNING &&
         std::chrono::steady_clock::now() < end) {
    connection.unlock();
    std::this_thread::sleep_for(kCleanUpPoll);
    connection.lock();
  }
  pa_operation_unref(last);
}

std::string CachedSampleDelivery::sampleName(std::size_t index) const {
  return names_.nameOf(kSoundBankNames[index]);
}

}  // namespace lumiwand::sound
