#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/scache.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/OneLine.h"
#include "platform/qt/HumStream.h"
#include "platform/qt/SampleUpload.h"
#include "platform/qt/SoundFile.h"
#include "platform/qt/SoundPlayer.h"

namespace lumiwand::qt {
namespace {

constexpr std::size_t kBankSize = std::size(kSoundBankNames);
constexpr std::array<std::string_view, 2> kExtensions = {".wav", ".ogg"};
// Connecting waits on the sound server; past this the player carries on silently and keeps
// trying in the background rather than freezing start-up.
constexpr auto kConnectDeadline = std::chrono::seconds(5);
// While the server is away, how often to try it again.
constexpr auto kReconnectInterval = std::chrono::seconds(2);
// At exit the player takes its sounds out of the server's cache, waiting this long at most.
constexpr auto kCleanUpDeadline = std::chrono::seconds(1);
constexpr auto kCleanUpPoll = std::chrono::milliseconds(5);
constexpr const char* kClientName = "Lumiwand";

std::optional<std::filesystem::path> fileFor(const std::filesystem::path& dir,
                                             std::string_view name) {
  for (std::string_view ext : kExtensions) {
    std::filesystem::path candidate = dir / (std::string(name) + std::string(ext));
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

// One name of the bank. Once the loader runs, everything but `file` is guarded by the main loop's
// lock.
struct Slot {
  std::filesystem::path file;
  bool usable = false;   // a file whose header is sound and within the limits, until it fails
  bool refused = false;  // the server would not take it into its cache
  std::shared_ptr<const Sound> sound;
  SampleUpload upload;
  bool cached = false;   // in the server's sample cache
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

class PulseSoundPlayer final : public SoundPlayer {
 public:
  PulseSoundPlayer(std::string directory, std::function<void(const std::string&)> warn);
  ~PulseSoundPlayer() override;
  PulseSoundPlayer(const PulseSoundPlayer&) = delete;
  PulseSoundPlayer& operator=(const PulseSoundPlayer&) = delete;

  void play(const std::string& name) override;
  void stop(const std::string& name) override;
  bool isPlaying(const std::string& name) override;
  int soundsFound() const override { return found_; }
  std::string directory() const override { return directory_; }
  bool isSilent() const override;
  void setVolume(int percent) override;

  // Main-loop side, called with its lock held.
  void onContextState();
  void onServerInfo(const pa_server_info* server);
  bool streamed(std::size_t index) const;
  void startUpload(std::size_t index);
  void connectionEnded();
  void settleFirstConnection();
  void onPlaybackEvent(pa_subscription_event_type_t type, std::uint32_t index);
  void onPlayAnswer(std::size_t slot, std::uint32_t playback);
  void onUploaded(std::size_t slot, bool ok, const std::string& error);
  void reconnect();

 private:
  void probeBank();
  void loadBank();
  std::size_t nextToRead(const std::array<bool, kBankSize>& read) const;
  void connect();
  void forgetServer();
  void startPlayback(std::size_t slot);
  void endPlayback(Slot& slot);
  void cleanUpServer();
  void queueWarning(const std::string& line);
  void deliverWarnings();
  std::string sampleName(std::size_t slot) const;
  std::optional<std::size_t> slotOf(const std::string& name) const;

  std::string directory_;
  std::function<void(const std::string&)> warn_;
  int found_ = 0;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool connecting_ = false;  // inside pa_context_connect
  bool ready_ = false;
  // !ready_, for answers without the lock: whether anything can be heard is asked on every
  // look of the controller's 10 ms hum timer.
  std::atomic<bool> silent_{true};
  bool everReady_ = false;
  bool lost_ = false;
  bool reconnectDue_ = false;
  std::string lastError_;
  std::array<Slot, kBankSize> slots_;
  std::array<SlotTag, kBankSize> tags_;
  // Each name's own stream: always the hum's way, and every sound's on a server whose sample
  // cache cannot be relied on (see onServerInfo).
  std::array<HumStream, kBankSize> streams_;
  bool serverKnown_ = false;
  bool streamsOnly_ = false;
  std::size_t humSlot_ = 0;
  pa_volume_t volume_ = PA_VOLUME_NORM;
  std::thread loader_;
  std::atomic<bool> closing_{false};
  // Names played before their sound was read: the loader reads them next.
  std::array<std::atomic<bool>, kBankSize> asked_{};

  // The first connection's outcome, awaited by the constructor for a bounded time.
  std::mutex connectMutex_;
  std::condition_variable connectSettled_;
  bool connectDone_ = false;

  // Lines from the loader and the main loop, delivered on the caller's thread. The flag spares
  // the caller the mutex on every call while there is nothing to deliver.
  std::mutex warningsMutex_;
  std::vector<std::string> warnings_;
  std::atomic<bool> warningsWaiting_{false};
};

PulseSoundPlayer::PulseSoundPlayer(std::string directory,
                                   std::function<void(const std::string&)> warn)
    : directory_(std::move(directory)), warn_(std::move(warn)) {
  for (std::size_t i = 0; i < kBankSize; ++i) {
    tags_[i] = SlotTag{this, i};
    if (std::string_view(kSoundBankNames[i]) == kHumSoundName) humSlot_ = i;
  }
  probeBank();
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr || pa_threaded_mainloop_start(loop_) != 0) {
    warn_("Sound is off: cannot start the sound server connection");
    return;
  }
  pa_threaded_mainloop_lock(loop_);
  connect();
  pa_threaded_mainloop_unlock(loop_);
  // Decoding waits for nobody: it starts while the server answers, and the window comes up
  // while the sounds are read.
  loader_ = std::thread([this] { loadBank(); });
  {
    std::unique_lock lock(connectMutex_);
    connectSettled_.wait_for(lock, kConnectDeadline, [this] { return connectDone_; });
  }
  bool settled = false;
  {
    std::lock_guard lock(connectMutex_);
    settled = connectDone_;
  }
  pa_threaded_mainloop_lock(loop_);
  if (!ready_) {
    const std::string reason =
        settled ? lastError_
                : "no answer within " + std::to_string(kConnectDeadline.count()) + " s";
    warn_(oneLine("Sound is off: cannot open the sound device (" + reason + ")"));
    lost_ = true;
  }
  pa_threaded_mainloop_unlock(loop_);
}

PulseSoundPlayer::~PulseSoundPlayer() {
  closing_.store(true);
  if (loader_.joinable()) loader_.join();
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  cleanUpServer();
  pa_threaded_mainloop_unlock(loop_);
  pa_threaded_mainloop_stop(loop_);
  forgetServer();
  pa_threaded_mainloop_free(loop_);
}

// Only headers are read here, so the count is known at once and a file beyond the limits is
// named before anything is decoded.
void PulseSoundPlayer::probeBank() {
  for (std::size_t i = 0; i < kBankSize; ++i) {
    std::optional<std::filesystem::path> file = fileFor(directory_, kSoundBankNames[i]);
    if (!file) continue;
    SoundFormat format;
    std::string error;
    if (!probeSoundFile(*file, format, error)) {
      warn_(oneLine("Cannot load sound " + file->string() + ": " + error));
      continue;
    }
    slots_[i].file = *file;
    slots_[i].usable = true;
    ++found_;
  }
}

void PulseSoundPlayer::loadBank() {
  std::array<bool, kBankSize> read{};
  for (std::size_t n = 0; n < kBankSize && !closing_.load(); ++n) {
    const std::size_t i = nextToRead(read);
    read[i] = true;
    if (!slots_[i].usable) continue;
    auto sound = std::make_shared<Sound>();
    std::string error;
    const bool ok = decodeSoundFile(slots_[i].file, *sound, error);
    if (!ok) queueWarning("Cannot load sound " + slots_[i].file.string() + ": " + error);
    pa_threaded_mainloop_lock(loop_);
    Slot& slot = slots_[i];
    if (!ok) {
      // Named once above; from now on the name is silent and never playing.
      slot.usable = slot.wanted = slot.playing = false;
      streams_[i].dropSound();
    } else {
      slot.sound = std::move(sound);
      streams_[i].setSound(slot.sound);
      if (serverKnown_ && !streamed(i)) startUpload(i);
    }
    pa_threaded_mainloop_unlock(loop_);
  }
}

// The start sound is played while the bank is still being read; whatever is asked for goes
// first, the rest in the bank's order.
std::size_t PulseSoundPlayer::nextToRead(const std::array<bool, kBankSize>& read) const {
  std::size_t next = kBankSize;
  for (std::size_t i = 0; i < kBankSize; ++i) {
    if (read[i]) continue;
    if (asked_[i].load()) return i;
    if (next == kBankSize) next = i;
  }
  return next;
}

void PulseSoundPlayer::connect() {
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, kClientName);
  context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), kClientName, props);
  pa_proplist_free(props);
  if (context_ == nullptr) {
    connectionEnded();
    return;
  }
  pa_context_set_state_callback(
      context_,
      [](pa_context*, void* self) { static_cast<PulseSoundPlayer*>(self)->onContextState(); },
      this);
  pa_context_set_subscribe_callback(
      context_,
      [](pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
        static_cast<PulseSoundPlayer*>(self)->onPlaybackEvent(type, index);
      },
      this);
  // Never start a server of our own: the desktop's is the one to use. Without one the call
  // fails at once, calling the state callback from inside; the connection is ended here, once
  // libpulse is done with the context, and once, with the server's own reason.
  connecting_ = true;
  const int refused = pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
  connecting_ = false;
  const pa_context_state_t state = pa_context_get_state(context_);
  if (refused != 0 || state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
    connectionEnded();
}

void PulseSoundPlayer::onContextState() {
  const pa_context_state_t state = pa_context_get_state(context_);
  if (state == PA_CONTEXT_READY) {
    ready_ = true;
    silent_.store(false);
    pa_operation* op =
        pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr);
    if (op != nullptr) pa_operation_unref(op);
    for (HumStream& stream : streams_) stream.attach(context_);
    if (pa_operation* info = pa_context_get_server_info(
            context_,
            [](pa_context*, const pa_server_info* server, void* self) {
              static_cast<PulseSoundPlayer*>(self)->onServerInfo(server);
            },
            this))
      pa_operation_unref(info);
    if (lost_) queueWarning("Sound server is back");
    lost_ = false;
    everReady_ = true;
  } else if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
    if (!connecting_) connectionEnded();
    return;
  } else {
    return;
  }
  settleFirstConnection();
}

void PulseSoundPlayer::connectionEnded() {
  lastError_ = context_ != nullptr ? pa_strerror(pa_context_errno(context_)) : "out of memory";
  if (ready_) queueWarning("Sound server connection lost; sounds are silent until it is back");
  if (everReady_) lost_ = true;
  forgetServer();
  if (!reconnectDue_ && !closing_.load()) {
    reconnectDue_ = true;
    timeval due{};
    pa_gettimeofday(&due);
    pa_timeval_add(&due,
                   static_cast<pa_usec_t>(std::chrono::microseconds(kReconnectInterval).count()));
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    api->time_new(
        api, &due,
        [](pa_mainloop_api* a, pa_time_event* event, const timeval*, void* self) {
          a->time_free(event);
          static_cast<PulseSoundPlayer*>(self)->reconnect();
        },
        this);
  }
  settleFirstConnection();
}

void PulseSoundPlayer::settleFirstConnection() {
  std::lock_guard lock(connectMutex_);
  connectDone_ = true;
  connectSettled_.notify_all();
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
    if (streamed(i)) {
      if (slots_[i].wanted) streams_[i].play();
      slots_[i].wanted = slots_[i].playing = false;
    } else if (slots_[i].sound != nullptr) {
      startUpload(i);
    }
  }
}

bool PulseSoundPlayer::streamed(std::size_t index) const {
  return index == humSlot_ || streamsOnly_;
}

void PulseSoundPlayer::startUpload(std::size_t index) {
  slots_[index].upload.start(
      context_, sampleName(index), slots_[index].sound,
      [this, index](bool ok, const std::string& why) { onUploaded(index, ok, why); });
}

void PulseSoundPlayer::forgetServer() {
  ready_ = false;
  silent_.store(true);
  serverKnown_ = streamsOnly_ = false;
  for (HumStream& stream : streams_) stream.detach();
  for (Slot& slot : slots_) {
    slot.upload.cancel();
    slot.cached = slot.refused = slot.wanted = slot.playing = false;
    slot.playback = PA_INVALID_INDEX;
    slot.answersDue.clear();
    ++slot.generation;
  }
  if (context_ == nullptr) return;
  pa_context_set_state_callback(context_, nullptr, nullptr);
  pa_context_set_subscribe_callback(context_, nullptr, nullptr);
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  context_ = nullptr;
}

void PulseSoundPlayer::reconnect() {
  reconnectDue_ = false;
  if (!closing_.load()) connect();
}

void PulseSoundPlayer::onUploaded(std::size_t index, bool ok, const std::string& error) {
  Slot& slot = slots_[index];
  if (!ok) {
    queueWarning("Cannot load sound " + slot.file.string() + ": the sound server refused it (" +
                 error + ")");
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
      context_, sampleName(index).c_str(), nullptr, volume_, props,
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
    if (pa_operation* op = pa_context_kill_sink_input(context_, playback, nullptr, nullptr))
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
  if (slot.playback != PA_INVALID_INDEX && ready_) {
    if (pa_operation* op = pa_context_kill_sink_input(context_, slot.playback, nullptr, nullptr))
      pa_operation_unref(op);
  }
  slot.playback = PA_INVALID_INDEX;
}

bool PulseSoundPlayer::isSilent() const { return silent_.load(); }

void PulseSoundPlayer::setVolume(int percent) {
  constexpr double kFullPercent = 100.0;
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  volume_ = pa_sw_volume_from_linear(std::clamp(percent, 0, 100) / kFullPercent);
  for (HumStream& stream : streams_) stream.setVolume(volume_);
  pa_threaded_mainloop_unlock(loop_);
}

void PulseSoundPlayer::play(const std::string& name) {
  deliverWarnings();
  const std::optional<std::size_t> index = slotOf(name);
  if (!index || loop_ == nullptr) return;
  asked_[*index].store(true);
  pa_threaded_mainloop_lock(loop_);
  Slot& slot = slots_[*index];
  if (slot.usable && !slot.refused && ready_) {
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
  pa_threaded_mainloop_unlock(loop_);
}

void PulseSoundPlayer::stop(const std::string& name) {
  deliverWarnings();
  const std::optional<std::size_t> index = slotOf(name);
  if (!index || loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  streams_[*index].stop();
  endPlayback(slots_[*index]);
  pa_threaded_mainloop_unlock(loop_);
}

bool PulseSoundPlayer::isPlaying(const std::string& name) {
  deliverWarnings();
  const std::optional<std::size_t> index = slotOf(name);
  if (!index || loop_ == nullptr) return false;
  // The hum's keep-alive asks this 100 times a second: while the last exact answer vouches for
  // it, the answer costs a clock reading, not the lock the server's thread holds.
  if (streams_[*index].surelyPlayingAt(HumStream::Clock::now())) return true;
  pa_threaded_mainloop_lock(loop_);
  const bool playing = streams_[*index].isPlaying() || slots_[*index].playing;
  pa_threaded_mainloop_unlock(loop_);
  return playing;
}

// The cache is the server's, shared by every client: what we put there goes when we do.
void PulseSoundPlayer::cleanUpServer() {
  for (HumStream& stream : streams_) stream.detach();
  if (!ready_) return;
  pa_operation* last = nullptr;
  for (std::size_t i = 0; i < kBankSize; ++i) {
    slots_[i].upload.cancel();
    if (!slots_[i].cached) continue;
    if (last != nullptr) pa_operation_unref(last);
    last = pa_context_remove_sample(context_, sampleName(i).c_str(), nullptr, nullptr);
  }
  if (last == nullptr) return;
  const auto end = std::chrono::steady_clock::now() + kCleanUpDeadline;
  while (pa_operation_get_state(last) == PA_OPERATION_RUNNING &&
         std::chrono::steady_clock::now() < end) {
    pa_threaded_mainloop_unlock(loop_);
    std::this_thread::sleep_for(kCleanUpPoll);
    pa_threaded_mainloop_lock(loop_);
  }
  pa_operation_unref(last);
}

void PulseSoundPlayer::queueWarning(const std::string& line) {
  {
    std::lock_guard lock(warningsMutex_);
    warnings_.push_back(oneLine(line));
  }
  warningsWaiting_.store(true);
}

void PulseSoundPlayer::deliverWarnings() {
  if (!warningsWaiting_.exchange(false)) return;
  std::vector<std::string> lines;
  {
    std::lock_guard lock(warningsMutex_);
    lines.swap(warnings_);
  }
  if (!warn_) return;
  for (const std::string& line : lines) warn_(line);
}

std::string PulseSoundPlayer::sampleName(std::size_t index) const {
  // The cache is shared by every client of the server, so the names carry our process.
  return "lumiwand-" + std::to_string(getpid()) + "-" + kSoundBankNames[index];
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
