#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
//
// A sound handed over is held until the player settles it: keeps it (for a stream) or lets it
// go (the server has it in its cache). While kMostHeld are held the reader waits, so the bank is
// never all in memory at once merely because the server is slower than the disk. A sound let
// go is read again from its file when the player asks. Once nothing is held or due and some
// sound was settled, the reader hands the freed memory back to the system.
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
  // Reads the name's file once more; its earlier sound was let go. From any thread.
  void readAgain(std::size_t index);
  // The player is done holding the sound handed over for the name. From any thread.
  void settle(std::size_t index);
  // Ends the reading; a file being decoded is finished first. Nothing is read after it returns.
  void stop();

 private:
  // Sounds handed over and not yet settled, at most: one uploading while the next is decoded.
  static constexpr std::size_t kMostHeld = 2;

  void run();
  // The next name to read, or none to read now; with the mutex held.
  std::optional<std::size_t> nextToRead() const;

  std::array<std::filesystem::path, kBankSize> files_;
  int found_ = 0;
  Read read_;
  std::thread thread_;
  std::array<std::atomic<bool>, kBankSize> asked_{};

  std::mutex mutex_;
  std::condition_variable changed_;
  bool closing_ = false;
  std::array<bool, kBankSize> due_{};   // to be read
  std::array<bool, kBankSize> held_{};  // handed over, not yet settled
  std::size_t heldCount_ = 0;
  bool trimDue_ = false;  // settled since memory was last handed back
};

}  // namespace lumiwand::qt
