#include "platform/qt/SoundBankReader.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <array>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/OneLine.h"

namespace lumiwand::qt {
namespace {

constexpr std::array<std::string_view, 2> kExtensions = {".wav", ".ogg"};

// glibc keeps freed blocks below its mmap threshold (the bank's sounds are tens of kilobytes) in
// its heaps, and trims a heap only from its top; trimming returns every free page.
void returnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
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

}  // namespace

SoundBankReader::SoundBankReader(const std::string& directory, const Warn& warn) {
  for (std::size_t i = 0; i < kBankSize; ++i) {
    std::optional<std::filesystem::path> file = fileFor(directory, kSoundBankNames[i]);
    if (!file) continue;
    SoundFormat format;
    std::string error;
    if (!probeSoundFile(*file, format, error)) {
      warn(oneLine("Cannot load sound " + file->string() + ": " + error));
      continue;
    }
    files_[i] = *file;
    ++found_;
  }
}

void SoundBankReader::start(Read read) {
  read_ = std::move(read);
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < kBankSize; ++i) due_[i] = !files_[i].empty();
  }
  thread_ = std::thread([this] { run(); });
}

void SoundBankReader::readAgain(std::size_t index) {
  {
    std::lock_guard lock(mutex_);
    if (files_[index].empty() || held_[index]) return;
    due_[index] = true;
  }
  changed_.notify_all();
}

void SoundBankReader::settle(std::size_t index) {
  {
    std::lock_guard lock(mutex_);
    if (!held_[index]) return;
    held_[index] = false;
    --heldCount_;
    trimDue_ = true;
  }
  changed_.notify_all();
}

void SoundBankReader::stop() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// Waits for work only: nothing here runs on a clock, so an idle reader costs no wake-up.
void SoundBankReader::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] {
      return closing_ || nextToRead().has_value() || (trimDue_ && heldCount_ == 0);
    });
    if (closing_) return;
    const std::optional<std::size_t> next = nextToRead();
    if (!next) {
      trimDue_ = false;
      lock.unlock();
      returnFreedMemory();
      lock.lock();
      continue;
    }
    const std::size_t i = *next;
    due_[i] = false;
    held_[i] = true;
    ++heldCount_;
    lock.unlock();
    auto sound = std::make_shared<Sound>();
    std::string error;
    if (!decodeSoundFile(files_[i], *sound, error)) {
      sound.reset();
      settle(i);
    }
    read_(i, std::move(sound), error);
    lock.lock();
  }
}

// The start sound is played while the bank is still being read; whatever is asked for goes
// first, the rest in the bank's order.
std::optional<std::size_t> SoundBankReader::nextToRead() const {
  if (heldCount_ >= kMostHeld) return std::nullopt;
  std::optional<std::size_t> next;
  for (std::size_t i = 0; i < kBankSize; ++i) {
    if (!due_[i]) continue;
    if (asked_[i].load()) return i;
    if (!next) next = i;
  }
  return next;
}

}  // namespace lumiwand::qt
