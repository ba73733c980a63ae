#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/SoundBank.h"
#include "platform/qt/SoundFile.h"

namespace lumiwand::qt {

inline constexpr std::size_t kBankSize = std::size(kSoundBankNames);

// The bank's files in one folder. Their headers are read at once, so the count is known and a
// file beyond the limits is named before anything is decoded; their sounds are decoded on a
// thread of the reader's own, so the window comes up while they are read, a name asked for
// before the others.
class SoundBankReader {
 public:
  using Warn = std::function<void(const std::string&)>;
  // On the reader's thread: the sound of the name at `index`, or none and why.
  using Read = std::function<void(std::size_t index, std::shared_ptr<const Sound> sound,
                                  const std::string& error)>;

  // Reads the headers; `warn` hears of each file that cannot be played.
  SoundBankReader(const std::string& directory, const Warn& warn);
  ~SoundBankReader() { stop(); }
  SoundBankReader(const SoundBankReader&) = delete;
  SoundBankReader& operator=(const SoundBankReader&) = delete;

  // How many names have a file whose header is sound and within the limits.
  int found() const { return found_; }
  // That file for the name at `index`; empty if none.
  const std::filesystem::path& file(std::size_t index) const { return files_[index]; }

  // Decodes every file found, handing each sound to `read`.
  void start(Read read);
  // The name was played: read it before the others still to read. From any thread.
  void ask(std::size_t index) { asked_[index].store(true); }
  // Ends the reading; a file being decoded is finished first. Nothing is read after it returns.
  void stop();

 private:
  void run();
  std::size_t nextToRead(const std::array<bool, kBankSize>& read) const;

  std::array<std::filesystem::path, kBankSize> files_;
  int found_ = 0;
  Read read_;
  std::thread thread_;
  std::atomic<bool> closing_{false};
  std::array<std::atomic<bool>, kBankSize> asked_{};
};

}  // namespace lumiwand::qt
