#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/scache.h>
#include <pulse/subscribe.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/qt/HumStream.h"
#include "platform/qt/SampleNames.h"
#include "platform/qt/SampleUpload.h"
#include "platform/qt/ServerConnection.h"
#include "platform/qt/SoundBankReader.h"
#include "platform/qt/SoundFile.h"
#include "platform/qt/SoundPlayer.h"
#include "platform/qt/WarningQueue.h"

namespace lumiwand::qt {
namespace {

// At exit the player takes its sounds out of the server's cache, waiting this long at most.
constexpr auto kCleanUpDeadline = std::chrono::seconds(1);
constexpr auto kCleanUpPoll = std::chrono::milliseconds(5);

// One name of the bank, guarded by the main loop's lock once the reader runs.
struct Slot {
  bool usable = false;   // a file whose header is sound and within the limits, until it fails
  bool refused = false;  // the server would not take it into its cache
  // The decoded samples, kept only while something needs them: a stream plays from them, or an
  // upload is due. Once the server has answered an upload they are let go, and read again
  // from the file if the server must be given them once more (it was lost or restarted).
  std::shared_ptr<const Sound> sound;
  bool letGo = false;
  SampleUpload upload;
  // An upload was started under the name at some time: the server may hold it, acknowledged or
  // not, so it is removed at quit.
  bool uploadSent = false;
  bool cached = false;   // in the server's sample cache, as the server acknowledged
  bool wanted = false;   // played before it was in the server's cache: play it once it is
  bool playing = false;  // from play until the server ends the playback
  std::uint32_t playback = PA_INVALID_INDEX;
  // Every play and stop moves it on; the server's answer to an older play is then stale.
  std::uint64_t generation = 0;
  std::deque<std::uint64_t> answersDue;  // generations of the plays the server has yet to answer
};

class PulseSoundPlayer;
struct SlotTag {
  PulseSoundPlayer* player = nullptr;
  std::size_t index = 0;
};

class PulseSoundPlayer final : public SoundPlayer, private ServerConnection::Listener {
 public:
  PulseSoundPlayer(std::string directory, std::function<void(const std::string&)> warn);
  ~PulseSoundPlayer() override;
  PulseSoundPlayer(const PulseSoundPlayer&) = delete;
  PulseSoundPlayer& operator=(const PulseSoundPlayer&) = delete;

  void play(const std::string& name) override;
  void stop(const std::string& name) override;
  bool isPlaying(const std::string& name) override;
  int soundsFound() const override { return reader_.found(); }
  std::string directory() const override { return directory_; }
  bool isSilent() const override;
  void setVolume(int percent) override;

  // Main-loop side, called with its lock held.
  void onPlayAnswer(std::size_t slot, std::uint32_t playback);

 private:
  void onConnected(pa_context* context) override;
  void onServerInfo(const pa_server_info* server) override;
  void onDisconnected() override;
  void onPlaybackEvent(pa_subscription_event_type_t type, std::uint32_t index) override;
  bool streamed(std::size_t index) const;
  void startUpload(std::size_t index);
  void onUploaded(std::size_t slot, bool ok, const std::string& error);
  void onRead(std::size_t index, std::shared_ptr<const Sound> sound, const std::string& error);
  void keepForStream(std::size_t index);
  void needSound(std::size_t index);
  void startPlayback(std::size_t slot);
  void endPlayback(Slot& slot);
  void cleanUpServer();
  void removeLeftovers();
  void onSampleListed(const pa_sample_info* sample);
  std::string sampleName(std::size_t slot) const;
  std::optional<std::size_t> slotOf(const std::string& name) const;

  std::string directory_;
  const SampleNames names_ = SampleNames::ofThisProcess();
  // Lines from the reader and the main loop, delivered on the caller's thread.
  WarningQueue warnings_;
  SoundBankReader reader_;
  std::array<Slot, kBankSize> slots_;
  std::array<SlotTag, kBankSize> tags_;
  // Each name's own stream: always the hum's way, and every sound's on a server whose sample
  // cache cannot be relied on (see onServerInfo).
  std::array<HumStream, kBankSize> streams_;
  bool serverKnown_ = false;
  bool streamsOnly_ = false;
  std::size_t humSlot_ = 0;
  pa_volume_t volume_ = PA_VOLUME_NORM;
  // Last, so that it goes first: its loop calls into everything above.
  ServerConnection connection_{*this, warnings_};
};

PulseSoundPlayer::PulseSoundPlayer(std::string directory,
                                   std::function<void(const std::string&)> warn)
    : directory_(std::move(directory)),
      warnings_(std::move(warn)),
      reader_(directory_, [this](const std::string& line) { warnings_.warnNow(line); }) {
  for (std::size_t i = 0; i < kBankSize; ++i) {
    tags_[i] = SlotTag{this, i};
    if (std::string_view(kSoundBankNames[i]) == kHumSoundName) humSlot_ = i;
    slots_[i].usable = !reader_.file(i).empty();
  }
  if (!connection_.start()) return;
  // Decoding waits for nobody: it starts while the server answers, and the window comes up
  // while the sounds are read.
  std::string error;
  if (!reader_.start([this](std::size_t index, std::shared_ptr<const Sound> sound,
                            const std::string& why) { onRead(index, std::move(sound), why); },
                     error)) {
    // Without the reader there is nothing to play: the sound is off, like without a server.
    warnings_.warnNow("Sound is off: cannot start reading the sound files (" + error + ")");
    connection_.close();
    return;
  }
  connection_.awaitFirstAnswer();
}

PulseSoundPlayer::~PulseSoundPlayer() {
  connection_.stopReconnecting();
  reader_.stop();
  if (!connection_.running()) return;
  connection_.lock();
  cleanUpServer();
  connection_.unlock();
  connection_.close();
}

void PulseSoundPlayer::onRead(std::size_t index, std::shared_ptr<const Sound> sound,
                              const std::string& error) {
  connection_.lock();
  Slot& slot = slots_[index];
  if (sound == nullptr) {
    // Named once; from now on the name is silent and never playing. A file that went or
    // changed after its first reading is told apart: it played before.
    warnings_.queue("Cannot load sound " + reader_.file(index).string() +
                    (slot.letGo ? " again; it stays silent: " : ": ") + error);
    slot.usable = slot.wanted = slot.playing = slot.letGo = false;
    streams_[index].dropSound();
  } else {
    slot.sound = std::move(sound);
    slot.letGo = false;
    if (streamed(index)) {
      keepForStream(index);
    } else if (serverKnown_) {
      startUpload(index);
    }
  }
  connection_.unlock();
}

// A sound that plays on its own stream keeps its samples for as long as the player lives.
void PulseSoundPlayer::keepForStream(std::size_t index) {
  streams_[index].setSound(slots_[index].sound);
  reader_.settle(index);
}

// The server needs a sound let go after an earlier upload: it is read from its file again. Asked
// twice (the server went and came back again meanwhile), the reader reads it once.
void PulseSoundPlayer::needSound(std::size_t index) {
  if (slots_[index].letGo) reader_.readAgain(index);
}

// PipeWire's PulseAudio service (0.3.65, Debian 12) takes uploads but fails some of them and
// plays none of the cached sounds where we could hear them; there every sound gets a stream.
void PulseSoundPlayer::onServerInfo(const pa_server_info* server) {
  serverKnown_ = true;
  streamsOnly_ = server == nullptr || server->server_name == nullptr ||
                 std::string_view(server->server_name).find("PipeWire") != std::string_view::npos;
  for (std::size_t i = 0; i < kBankSize; ++i) {
    // PulseAudio rewinds to mix a sound in at once; PipeWire does not, so there a sound is heard
    // sooner from a stream opened ahead. Not the hum, which plays on from its first play.
    streams_[i].setServerRewinds(!streamsOnly_);
    streams_[i].setPrimed(streamsOnly_ && i != humSlot_);
    if (slots_[i].sound == nullptr) {
      needSound(i);
    } else if (streamed(i)) {
      keepForStream(i);
    } else {
      startUpload(i);
    }
    if (streamed(i)) {
      if (slots_[i].wanted) streams_[i].play();
      slots_[i].wanted = slots_[i].playing = false;
    }
  }
}

bool PulseSoundPlayer::streamed(std::size_t index) const {
  return index == humSlot_ || streamsOnly_;
}

void PulseSoundPlayer::startUpload(std::size_t index) {
  slots_[index].uploadSent = true;
  slots_[index].upload.start(
      connection_.context(), sampleName(index), slots_[index].sound,
      [this, index](bool ok, const std::string& why) { onUploaded(index, ok, why); });
}

void PulseSoundPlayer::onConnected(pa_context* context) {
  for (HumStream& stream : streams_) stream.attach(context);
  removeLeftovers();
}

// A run of ours that crashed or was killed left its sounds in the cache, where they would stay
// until the server restarts: whichever of our runs connects next takes them out.
void PulseSoundPlayer::removeLeftovers() {
  if (pa_operation* op = pa_context_get_sample_info_list(
          connection_.context(),
          [](pa_context*, const pa_sample_info* sample, int eol, void* self) {
            if (eol == 0 && sample != nullptr)
              static_cast<PulseSoundPlayer*>(self)->onSampleListed(sample);
          },
          this))
    pa_operation_unref(op);
}

void PulseSoundPlayer::onSampleListed(const pa_sample_info* sample) {
  if (sample->name == nullptr || !names_.isLeftOver(sample->name) || !connection_.ready()) return;
  if (pa_operation* op =
          pa_context_remove_sample(connection_.context(), sample->name, nullptr, nullptr))
    pa_operation_unref(op);
}

void PulseSoundPlayer::onDisconnected() {
  serverKnown_ = streamsOnly_ = false;
  for (HumStream& stream : streams_) stream.detach();
  for (Slot& slot : slots_) {
    slot.upload.cancel();
    slot.cached = slot.refused = slot.wanted = slot.playing = false;
    slot.playback = PA_INVALID_INDEX;
    slot.answersDue.clear();
    ++slot.generation;
  }
}

void PulseSoundPlayer::onUploaded(std::size_t index, bool ok, const std::string& error) {
  Slot& slot = slots_[index];
  // Answered either way: the samples wait for the next connection in the file, not in memory.
  slot.sound.reset();
  streams_[index].dropSound();  // held there if the sound was once streamed from another server
  slot.letGo = true;
  reader_.settle(index);
  if (!ok) {
    warnings_.queue("Cannot load sound " + reader_.file(index).string() +
                    ": the sound server refused it (" + error + ")");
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

void PulseSoundPlayer::startPlayback(std::size_t index) {
  Slot& slot = slots_[index];
  pa_proplist* props = pa_proplist_new();
  pa_operation* op = pa_context_play_sample_with_proplist(
      connection_.context(), sampleName(index).c_str(), nullptr, volume_, props,
      [](pa_context*, std::uint32_t playback, void* tag) {
        const auto* slotTag = static_cast<SlotTag*>(tag);
        slotTag->player->onPlayAnswer(slotTag->index, playback);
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

void PulseSoundPlayer::onPlayAnswer(std::size_t index, std::uint32_t playback) {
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
    if (pa_operation* op =
            pa_context_kill_sink_input(connection_.context(), playback, nullptr, nullptr))
      pa_operation_unref(op);
    return;
  }
  slot.playback = playback;
}

void PulseSoundPlayer::onPlaybackEvent(pa_subscription_event_type_t type, std::uint32_t index) {
  if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_REMOVE) return;
  for (Slot& slot : slots_) {
    if (slot.playback != index) continue;
    slot.playback = PA_INVALID_INDEX;
    slot.playing = false;
  }
}

void PulseSoundPlayer::endPlayback(Slot& slot) {
  ++slot.generation;
  slot.wanted = slot.playing = false;
  if (slot.playback != PA_INVALID_INDEX && connection_.ready()) {
    if (pa_operation* op =
            pa_context_kill_sink_input(connection_.context(), slot.playback, nullptr, nullptr))
      pa_operation_unref(op);
  }
  slot.playback = PA_INVALID_INDEX;
}

bool PulseSoundPlayer::isSilent() const { return connection_.isSilent(); }

void PulseSoundPlayer::setVolume(int percent) {
  constexpr double kFullPercent = 100.0;
  if (!connection_.running()) return;
  connection_.lock();
  volume_ = pa_sw_volume_from_linear(std::clamp(percent, 0, 100) / kFullPercent);
  for (HumStream& stream : streams_) stream.setVolume(volume_);
  connection_.unlock();
}

void PulseSoundPlayer::play(const std::string& name) {
  warnings_.deliver();
  const std::optional<std::size_t> index = slotOf(name);
  if (!index || !connection_.running()) return;
  reader_.ask(*index);
  connection_.lock();
  Slot& slot = slots_[*index];
  if (slot.usable && !slot.refused && connection_.ready()) {
    if (serverKnown_ && streamed(*index)) {
      streams_[*index].play();
    } else {
      // Playing a name again cuts what it still plays: a restart.
      endPlayback(slot);
      slot.playing = true;
      if (slot.cached) {
        startPlayback(*index);
      } else {
        slot.wanted = true;
      }
    }
  }
  connection_.unlock();
}

void PulseSoundPlayer::stop(const std::string& name) {
  warnings_.deliver();
  const std::optional<std::size_t> index = slotOf(name);
  if (!index || !connection_.running()) return;
  connection_.lock();
  streams_[*index].stop();
  endPlayback(slots_[*index]);
  connection_.unlock();
}

bool PulseSoundPlayer::isPlaying(const std::string& name) {
  warnings_.deliver();
  const std::optional<std::size_t> index = slotOf(name);
  if (!index || !connection_.running()) return false;
  // The hum's keep-alive asks this 100 times a second: while the last exact answer vouches for
  // it, the answer costs a clock reading, not the lock the server's thread holds.
  if (streams_[*index].surelyPlayingAt(HumStream::Clock::now())) return true;
  connection_.lock();
  const bool playing = streams_[*index].isPlaying() || slots_[*index].playing;
  connection_.unlock();
  return playing;
}

// The cache is the server's, shared by every client: what we put there goes when we do, also an
// upload the server finished but had not yet acknowledged. So do our sounds still playing from
// it, which the server would otherwise play out after we quit.
void PulseSoundPlayer::cleanUpServer() {
  for (HumStream& stream : streams_) stream.detach();
  if (!connection_.ready()) return;
  pa_operation* last = nullptr;
  for (std::size_t i = 0; i < kBankSize; ++i) {
    endPlayback(slots_[i]);
    slots_[i].upload.cancel();
    if (!slots_[i].uploadSent) continue;
    if (last != nullptr) pa_operation_unref(last);
    last = pa_context_remove_sample(connection_.context(), sampleName(i).c_str(), nullptr, nullptr);
  }
  if (last == nullptr) return;
  const auto end = std::chrono::steady_clock::now() + kCleanUpDeadline;
  while (pa_operation_get_state(last) == PA_OPERATION_RUNNING &&
         std::chrono::steady_clock::now() < end) {
    connection_.unlock();
    std::this_thread::sleep_for(kCleanUpPoll);
    connection_.lock();
  }
  pa_operation_unref(last);
}

std::string PulseSoundPlayer::sampleName(std::size_t index) const {
  return names_.nameOf(kSoundBankNames[index]);
}

std::optional<std::size_t> PulseSoundPlayer::slotOf(const std::string& name) const {
  for (std::size_t i = 0; i < kBankSize; ++i) {
    if (name == kSoundBankNames[i]) return i;
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<SoundPlayer> makeSoundPlayer(const std::string& directory,
                                             std::function<void(const std::string&)> warn) {
  return std::make_unique<PulseSoundPlayer>(directory, std::move(warn));
}

}  // namespace lumiwand::qt
