#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/qt/SoundPlayer.h"

namespace lumiwand::qt {
namespace {

constexpr int kSampleRate = 48000;
constexpr int kChannelsOut = 2;
constexpr int kChunkFrames = 512;
constexpr int kPlayOnce = 0;  // Mix_PlayChannel's "loops": 0 means a single pass.
constexpr std::size_t kBankSize = std::size(kSoundBankNames);
// Opening the device can wait on the sound server (the PulseAudio back-end blocks while it
// connects); past this the player gives up and stays silent rather than freezing start-up.
constexpr auto kOpenDeadline = std::chrono::seconds(5);
constexpr std::array<std::string_view, 2> kExtensions = {".wav", ".ogg"};
// SDL reports a sound server that went away as a removed device; the player then closes the
// mixer and tries to open it again at this pace, so sound comes back when the server does.
constexpr auto kReconnectInterval = std::chrono::seconds(2);
// How often the play path looks for that report; cheap, but not on every 10 ms hum check.
constexpr auto kHealthCheckInterval = std::chrono::milliseconds(250);
// The events subsystem carries the device-removed report from SDL's audio thread to us.
constexpr Uint32 kSdlSubsystems = SDL_INIT_AUDIO | SDL_INIT_EVENTS;

// An opening that missed its deadline leaves a thread inside SDL that nobody can join. From
// then on this process must not call SDL again, or the two would race inside its start-up.
std::atomic<bool> gAbandonedOpening{false};

std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

std::optional<std::size_t> channelOf(const std::string& name) {
  for (std::size_t i = 0; i < kBankSize; ++i) {
    if (name == kSoundBankNames[i]) return i;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> fileFor(const std::filesystem::path& dir,
                                             std::string_view name) {
  for (std::string_view ext : kExtensions) {
    std::filesystem::path candidate = dir / (std::string(name) + std::string(ext));
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

// The state one opening shares with the thread doing it; shared so that an abandoned thread
// still has it to write into.
struct Opening {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool ok = false;
  std::string error;
};

// Runs on its own thread so that the caller can stop waiting; reports through `opening`.
void openDevice(Opening& opening) {
  std::string error;
  // SDL would otherwise take over SIGINT and SIGTERM and turn them into events nobody reads,
  // so the application could no longer be stopped by a signal.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(kSdlSubsystems) != 0) {
    error = SDL_GetError();
  } else {
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, kChannelsOut, kChunkFrames) != 0) {
      error = Mix_GetError();
    } else if (Mix_AllocateChannels(static_cast<int>(kBankSize)) != static_cast<int>(kBankSize)) {
      error = "cannot allocate one mixer channel per sound";
      Mix_CloseAudio();
    }
    if (!error.empty()) {
      Mix_Quit();
      SDL_QuitSubSystem(kSdlSubsystems);
      SDL_Quit();
    }
  }
  std::lock_guard lock(opening.mutex);
  opening.ok = error.empty();
  opening.error = error;
  opening.done = true;
  opening.finished.notify_all();
}

class SdlSoundPlayer final : public SoundPlayer {
 public:
  SdlSoundPlayer(std::string directory, std::function<void(const std::string&)> warn)
      : directory_(std::move(directory)), warn_(std::move(warn)) {
    open_ = openWithinDeadline(true);
    loadBank(true);
  }

  ~SdlSoundPlayer() override { close(); }

  SdlSoundPlayer(const SdlSoundPlayer&) = delete;
  SdlSoundPlayer& operator=(const SdlSoundPlayer&) = delete;

  void play(const std::string& name) override {
    keepConnected();
    std::optional<std::size_t> channel = loadedChannel(name);
    // Playing on the name's own channel cuts whatever that name still plays: a restart.
    if (channel) Mix_PlayChannel(static_cast<int>(*channel), chunks_[*channel], kPlayOnce);
  }

  void stop(const std::string& name) override {
    std::optional<std::size_t> channel = loadedChannel(name);
    if (channel) Mix_HaltChannel(static_cast<int>(*channel));
  }

  bool isPlaying(const std::string& name) override {
    keepConnected();
    std::optional<std::size_t> channel = loadedChannel(name);
    return channel && Mix_Playing(static_cast<int>(*channel)) != 0;
  }

  int soundsFound() const override { return found_; }
  std::string directory() const override { return directory_; }
  bool isSilent() const override { return !open_; }

  void setVolume(int percent) override {
    volume_ = percent;
    applyVolume();
  }

 private:
  void loadBank(bool countMissingDevice) {
    found_ = 0;
    for (std::size_t i = 0; i < kBankSize; ++i) {
      std::optional<std::filesystem::path> file = fileFor(directory_, kSoundBankNames[i]);
      if (!file) continue;
      if (!open_) {
        // Counted so the start-up line still tells whether the folder is right.
        if (countMissingDevice) ++found_;
        continue;
      }
      chunks_[i] = Mix_LoadWAV(file->c_str());
      if (chunks_[i] == nullptr) {
        say("Cannot load sound " + file->string() + ": " + Mix_GetError());
      } else {
        ++found_;
      }
    }
  }

  void close() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (Mix_Chunk*& chunk : chunks_) {
      if (chunk != nullptr) Mix_FreeChunk(chunk);
      chunk = nullptr;
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(kSdlSubsystems);
    SDL_Quit();
    open_ = false;
  }

  // Notices a sound server that went away and reconnects once it is back: one log line each
  // way, however long the outage lasts.
  void keepConnected() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastHealthCheck_ < kHealthCheckInterval) return;
    lastHealthCheck_ = now;
    if (open_ && deviceRemoved()) {
      close();
      lost_ = true;
      lastReconnect_ = now;
      say("Sound server connection lost; sounds are silent until it is back");
      return;
    }
    if (!lost_ || now - lastReconnect_ < kReconnectInterval) return;
    lastReconnect_ = now;
    open_ = openWithinDeadline(false);
    if (!open_) return;
    loadBank(false);
    applyVolume();
    lost_ = false;
    say("Sound server is back");
  }

  void applyVolume() const {
    constexpr int kFullPercent = 100;
    if (open_) Mix_Volume(-1, volume_ * MIX_MAX_VOLUME / kFullPercent);
  }

  static bool deviceRemoved() {
    SDL_Event event;
    bool removed = false;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_AUDIODEVICEREMOVED, SDL_AUDIODEVICEREMOVED) >
           0) {
      if (event.adevice.iscapture == 0) removed = true;
    }
    return removed;
  }

  bool openWithinDeadline(bool reportFailure) {
    if (gAbandonedOpening.load()) {
      if (reportFailure)
        say("Sound is off: an earlier attempt to open the sound device never finished");
      return false;
    }
    auto opening = std::make_shared<Opening>();
    std::thread opener([opening] { openDevice(*opening); });
    std::unique_lock lock(opening->mutex);
    if (!opening->finished.wait_for(lock, kOpenDeadline, [&] { return opening->done; })) {
      lock.unlock();
      gAbandonedOpening.store(true);
      opener.detach();
      say("Sound is off: the sound server did not answer within " +
          std::to_string(kOpenDeadline.count()) + " s");
      return false;
    }
    const bool ok = opening->ok;
    const std::string error = opening->error.empty() ? "no reason given" : opening->error;
    lock.unlock();
    opener.join();
    if (!ok) {
      if (reportFailure) say("Sound is off: cannot open the sound device (" + error + ")");
      return false;
    }
    return true;
  }

  std::optional<std::size_t> loadedChannel(const std::string& name) const {
    if (!open_) return std::nullopt;
    std::optional<std::size_t> channel = channelOf(name);
    if (!channel || chunks_[*channel] == nullptr) return std::nullopt;
    return channel;
  }

  void say(const std::string& line) const {
    if (warn_) warn_(oneLine(line));
  }

  std::string directory_;
  std::function<void(const std::string&)> warn_;
  bool open_ = false;
  bool lost_ = false;
  int volume_ = 100;
  std::chrono::steady_clock::time_point lastHealthCheck_{};
  std::chrono::steady_clock::time_point lastReconnect_{};
  int found_ = 0;
  std::array<Mix_Chunk*, kBankSize> chunks_{};
};

}  // namespace

std::unique_ptr<SoundPlayer> makeSdlSoundPlayer(const std::string& directory,
                                                std::function<void(const std::string&)> warn) {
  return std::make_unique<SdlSoundPlayer>(directory, std::move(warn));
}

}  // namespace lumiwand::qt
