#include "platform/qt/SoundBankReader.h"

#include <array>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/OneLine.h"

namespace lumiwand::qt {
namespace {

constexpr std::array<std::string_view, 2> kExtensions = {".wav", ".ogg"};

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
  thread_ = std::thread([this] { run(); });
}

void SoundBankReader::stop() {
  closing_.store(true);
  if (thread_.joinable()) thread_.join();
}

void SoundBankReader::run() {
  std::array<bool, kBankSize> read{};
  for (std::size_t n = 0; n < kBankSize && !closing_.load(); ++n) {
    const std::size_t i = nextToRead(read);
    read[i] = true;
    if (files_[i].empty()) continue;
    auto sound = std::make_shared<Sound>();
    std::string error;
    if (!decodeSoundFile(files_[i], *sound, error)) sound.reset();
    read_(i, std::move(sound), error);
  }
}

// The start sound is played while the bank is still being read; whatever is asked for goes
// first, the rest in the bank's order.
std::size_t SoundBankReader::nextToRead(const std::array<bool, kBankSize>& read) const {
  std::size_t next = kBankSize;
  for (std::size_t i = 0; i < kBankSize; ++i) {
    if (read[i]) continue;
    if (asked_[i].load()) return i;
    if (next == kBankSize) next = i;
  }
  return next;
}

}  // namespace lumiwand::qt
