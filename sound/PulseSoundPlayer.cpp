#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/volume.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "sound/CachedSampleDelivery.h"
#include "sound/ServerConnection.h"
#include "sound/SoundBankReader.h"
#include "sound/SoundFile.h"
#include "sound/SoundPlayer.h"
#include "sound/StreamDelivery.h"
#include "sound/WarningQueue.h"

namespace lumiwand::sound {
namespace {

// PulseAudio mixes a cached sample into the block it is playing, rewinding its sink. PipeWire's
// PulseAudio service (0.3.65, Debian 12) takes uploads but fails some of them and plays none of
// the cached sounds where we could hear them, and does not rewind. A server that does not say
// what it is is taken for the latter.
bool mixesCachedSamples(const pa_server_info* server) {
  return server != nullptr && server->server_name != nullptr &&
         std::string_view(server->server_name).find("PipeWire") == std::string_view::npos;
}

std::size_t humIndex() {
  const auto* found = std::find(std::begin(kSoundBankNames), std::end(kSoundBankNames),
                                std::string_view(kHumSoundName));
  return static_cast<std::size_t>(found - std::begin(kSoundBankNames));
}

// One name of the bank, guarded by the main loop's lock once the reader runs. Its place on the
// server is the business of the delivery it plays by.
struct Slot {
  bool usable = false;  // a file whose header is sound and within the limits, until it fails
  // The decoded samples, kept only while something needs them: a stream plays from them, or an
  // upload is due. Once the server has answered an upload they are let go, and read again
  // from the file if the server must be given them once more (it was lost or restarted).
  std::shared_ptr<const Sound> sound;
  bool letGo = false;
  // Played before the server said which way its sounds go: played that way once it has.
  bool pending = false;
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

 private:
  void onConnected(pa_context* context) override;
  void onServerInfo(const pa_server_info* server) override;
  void onDisconnected() override;
  void onPlaybackEvent(pa_subscription_event_type_t type, std::uint32_t index) override;
  void onRead(std::size_t index, std::shared_ptr<const Sound> sound, const std::string& error);
  void onUploaded(std::size_t index, bool ok, const std::string& error);
  // How the name plays on this server; none until the server said what it is, but for the
  // hum, which always has a stream of its own.
  SoundDelivery* deliveryOf(std::size_t index);
  // Both deliveries, for what reaches a name whichever way it plays.
  std::array<SoundDelivery*, 2> bothDeliveries() { return {&streams_, &cache_}; }
  void hand(std::size_t index, SoundDelivery& delivery);
  std::optional<std::size_t> slotOf(const std::string& name) const;

  std::string directory_;
  // Lines from the reader and the main loop, delivered on the caller's thread.
  WarningQueue warnings_;
  SoundBankReader reader_;
  std::array<Slot, kBankSize> slots_;
  const std::size_t humSlot_ = humIndex();
  StreamDelivery streams_{humSlot_};
  CachedSampleDelivery cache_{[this](std::size_t index, bool ok, const std::string& error) {
    onUploaded(index, ok, error);
  }};
  // How every sound but the hum plays, chosen when the server says what it is.
  SoundDelivery* shortSounds_ = nullptr;
  // Last, so that it goes first: its loop calls into everything above.
  ServerConnection connection_{*this, warnings_};
};

PulseSoundPlayer::PulseSoundPlayer(std::string directory,
                                   std::function<void(const std::string&)> warn)
    : directory_(std::move(directory)),
      warnings_(std::move(warn)),
      reader_(directory_, [this](const std::string& line) { warnings_.warnNow(line); }) {
  for (std::size_t i = 0; i < kBankSize; ++i) slots_[i].usable = !reader_.file(i).empty();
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
  streams_.detach();
  cache_.removeOurs(connection_);
  connection_.unlock();
  connection_.close();
}

SoundDelivery* PulseSoundPlayer::deliveryOf(std::size_t index) {
  if (index == humSlot_) return &streams_;
  return shortSounds_;
}

// A delivery that keeps what it is given is done with the reader's copy at once; the cache says
// when the server has it (onUploaded).
void PulseSoundPlayer::hand(std::size_t index, SoundDelivery& delivery) {
  delivery.give(index, slots_[index].sound);
  if (delivery.keepsSounds()) reader_.settle(index);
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
    slot.usable = slot.pending = slot.letGo = false;
    for (SoundDelivery* delivery : bothDeliveries()) delivery->drop(index);
  } else {
    slot.sound = std::move(sound);
    slot.letGo = false;
    // Held until the server says which way it goes, unless that is known already.
    if (SoundDelivery* delivery = deliveryOf(index)) hand(index, *delivery);
  }
  connection_.unlock();
}

void PulseSoundPlayer::onConnected(pa_context* context) {
  for (SoundDelivery* delivery : bothDeliveries()) delivery->attach(context);
}

void PulseSoundPlayer::onServerInfo(const pa_server_info* server) {
  const bool cached = mixesCachedSamples(server);
  streams_.setServerRewinds(cached);
  shortSounds_ = cached ? static_cast<SoundDelivery*>(&cache_) : &streams_;
  for (std::size_t i = 0; i < kBankSize; ++i) {
    Slot& slot = slots_[i];
    SoundDelivery& delivery = *deliveryOf(i);
    // Streamed from an earlier server: the stream's copy is of no use to the cache.
    if (&delivery != &streams_) streams_.drop(i);
    if (slot.sound != nullptr) {
      hand(i, delivery);
    } else if (slot.letGo) {
      // Let go after an earlier server had it: read from its file again. Asked twice (the
      // server went and came back again meanwhile), the reader reads it once.
      reader_.readAgain(i);
    }
    if (slot.pending) {
      slot.pending = false;
      delivery.play(i);
    }
  }
}

void PulseSoundPlayer::onDisconnected() {
  shortSounds_ = nullptr;
  for (SoundDelivery* delivery : bothDeliveries()) delivery->detach();
  for (Slot& slot : slots_) slot.pending = false;
}

void PulseSoundPlayer::onPlaybackEvent(pa_subscription_event_type_t type, std::uint32_t index) {
  cache_.onPlaybackEvent(type, index);
}

// Answered either way: the samples wait for the next connection in the file, not in memory.
void PulseSoundPlayer::onUploaded(std::size_t index, bool ok, const std::string& error) {
  Slot& slot = slots_[index];
  slot.sound.reset();
  slot.letGo = true;
  reader_.settle(index);
  if (!ok) {
    warnings_.queue("Cannot load sound " + reader_.file(index).string() +
                    ": the sound server refused it (" + error + ")");
  }
}

bool PulseSoundPlayer::isSilent() const { return connection_.isSilent(); }

void PulseSoundPlayer::setVolume(int percent) {
  constexpr double kFullPercent = 100.0;
  if (!connection_.running()) return;
  connection_.lock();
  const pa_volume_t volume = pa_sw_volume_from_linear(std::clamp(percent, 0, 100) / kFullPercent);
  for (SoundDelivery* delivery : bothDeliveries()) delivery->setVolume(volume);
  connection_.unlock();
}

void PulseSoundPlayer::play(const std::string& name) {
  warnings_.deliver();
  const std::optional<std::size_t> index = slotOf(name);
  if (!index || !connection_.running()) return;
  reader_.ask(*index);
  connection_.lock();
  Slot& slot = slots_[*index];
  if (slot.usable && connection_.ready()) {
    if (shortSounds_ != nullptr) {
      deliveryOf(*index)->play(*index);
    } else {
      slot.pending = true;
    }
  }
  connection_.unlock();
}

void PulseSoundPlayer::stop(const std::string& name) {
  warnings_.deliver();
  const std::optional<std::size_t> index = slotOf(name);
  if (!index || !connection_.running()) return;
  connection_.lock();
  slots_[*index].pending = false;
  for (SoundDelivery* delivery : bothDeliveries()) delivery->stop(*index);
  connection_.unlock();
}

bool PulseSoundPlayer::isPlaying(const std::string& name) {
  warnings_.deliver();
  const std::optional<std::size_t> index = slotOf(name);
  if (!index || !connection_.running()) return false;
  // The hum's keep-alive asks this 100 times a second: while the last exact answer vouches for
  // it, the answer costs a clock reading, not the lock the server's thread holds.
  if (streams_.surelyPlayingAt(*index, SoundStream::Clock::now())) return true;
  connection_.lock();
  bool playing = slots_[*index].pending;
  for (SoundDelivery* delivery : bothDeliveries()) playing = delivery->isPlaying(*index) || playing;
  connection_.unlock();
  return playing;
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

}  // namespace lumiwand::sound
