#include "sound/SoundBankReader.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <array>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/OneLine.h"

namespace lumiwand::sound {
namespace {

constexpr std::array<std::string_view, 2> kExtensions = {".wav", ".ogg"};

// glibc keeps freed blocks below its mmap threshold (the bank's sounds are tens of kilobytes) in
// its heaps, and trims a heap only from its top; trimming returns every free page.
void returnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

std::optional<std::filesystem::path> bankSoundFile(const std::filesystem::path& dir,
                                                   std::string_view name) {
  for (std::string_view ext : kExtensions) {
    std::filesystem::path candidate = dir / (std::string(name) + std::string(ext));
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

SoundBankReader::SoundBankReader(const std::string& directory, Warn warn) : warn_(std::move(warn)) {
  for (std::size_t i = 0; i < kBankSize; ++i) {
    std::optional<std::filesystem::path> file = bankSoundFile(directory, kSoundBankNames[i]);
    if (!file) continue;
    SoundFormat format;
    std::string error;
    if (!probeSoundFile(*file, format, error)) {
      warn_(oneLine("Cannot load sound " + file->string() + ": " + error));
      continue;
    }
    state_->files[i] = *file;
    ++found_;
  }
}

bool SoundBankReader::start(Read read, std::string& error) {
  state_->read = std::move(read);
  {
    std::lock_guard lock(state_->mutex);
    for (std::size_t i = 0; i < kBankSize; ++i) state_->due[i] = !state_->files[i].empty();
  }
  try {
    thread_ = std::thread([state = state_] { run(state); });
  } catch (const std::system_error& e) {
    error = e.code().message();
    std::lock_guard lock(state_->mutex);
    state_->due.fill(false);
    return false;
  }
  return true;
}

void SoundBankReader::readAgain(std::size_t index) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->files[index].empty() || state_->held[index]) return;
    state_->due[index] = true;
  }
  state_->changed.notify_all();
}

void SoundBankReader::settle(std::size_t index) {
  {
    std::lock_guard lock(state_->mutex);
    state_->settleLocked(index);
  }
  state_->changed.notify_all();
}

void SoundBankReader::State::settleLocked(std::size_t index) {
  if (!held[index]) return;
  held[index] = false;
  --heldCount;
  trimDue = true;
}

void SoundBankReader::stop() {
  if (!thread_.joinable()) return;
  std::unique_lock lock(state_->mutex);
  state_->closing = true;
  state_->changed.notify_all();
  if (state_->changed.wait_for(lock, kStopDeadline, [this] { return state_->ended; })) {
    lock.unlock();
    thread_.join();
    return;
  }
  // Handing a sound over is ours and brief; only a read of the disk is not waited for. Past
  // this the thread sees `closing` before it would hand anything over.
  state_->changed.wait(lock, [this] { return !state_->delivering; });
  const std::optional<std::size_t> decoding = state_->decoding;
  lock.unlock();
  thread_.detach();
  const std::string what =
      decoding ? "sound file " + state_->files[*decoding].string() : "the sound files";
  if (warn_) {
    warn_(oneLine("Quitting without waiting for " + what + ", still being read after " +
                  std::to_string(kStopDeadline.count()) + " s"));
  }
}

// Waits for work only: nothing here runs on a clock, so an idle reader costs no wake-up.
void SoundBankReader::run(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->changed.wait(lock, [&] {
      return state->closing || state->nextToRead().has_value() ||
             (state->trimDue && state->heldCount == 0);
    });
    if (state->closing) break;
    const std::optional<std::size_t> next = state->nextToRead();
    if (!next) {
      state->trimDue = false;
      lock.unlock();
      returnFreedMemory();
      lock.lock();
      continue;
    }
    const std::size_t i = *next;
    state->due[i] = false;
    state->held[i] = true;
    ++state->heldCount;
    state->decoding = i;
    const std::filesystem::path file = state->files[i];
    lock.unlock();
    auto sound = std::make_shared<Sound>();
    std::string error;
    const bool decoded = decodeSoundFile(file, *sound, error);
    lock.lock();
    state->decoding.reset();
    if (!decoded) {
      sound.reset();
      state->settleLocked(i);
    }
    if (state->closing) break;
    state->delivering = true;
    lock.unlock();
    state->read(i, std::move(sound), error);
    lock.lock();
    state->delivering = false;
    state->changed.notify_all();
  }
  state->ended = true;
  state->changed.notify_all();
}

// The start sound is played while the bank is still being read; whatever is asked for goes
// first, the rest in the bank's order.
std::optional<std::size_t> SoundBankReader::State::nextToRead() const {
  if (heldCount >= kMostHeld) return std::nullopt;
  std::optional<std::size_t> next;
  for (std::size_t i = 0; i < kBankSize; ++i) {
    if (!due[i]) continue;
    if (asked[i].load()) return i;
    if (!next) next = i;
  }
  return next;
}

}  // namespace lumiwand::sound
