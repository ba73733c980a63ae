#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/SoundBank.h"
#include "sound/SoundFile.h"

namespace lumiwand::sound {

inline constexpr std::size_t kBankSize = std::size(kSoundBankNames);

// The file that holds the bank's sound `name` in `dir` (NAME.wav, else NAME.ogg), if any.
std::optional<std::filesystem::path> bankSoundFile(const std::filesystem::path& dir,
                                                   std::string_view name);

// The bank's files in one folder. Their headers are read at once, so the count is known and a
// file beyond the limits is named before anything is decoded; their sounds are decoded on a
// thread of the reader's own, so the window comes up while they are read, a name asked for
// before the others.
//
// A sound handed over is held until the player settles it: keeps it (for a stream) or lets it
// go (the server has it in its cache). While kMostHeld are held the reader waits, so the bank is
// never all in memory at once merely because the server is slower than the disk. A sound let
// go is read again from its file when the player asks. Once nothing is held or due and some
// sound was settled, the reader hands the freed memory back to the system. Every read opens the
// file afresh with the checks of SoundFile.h, so a file swapped meanwhile never blocks it.
class SoundBankReader {
 public:
  using Warn = std::function<void(const std::string&)>;
  // On the reader's thread: the sound of the name at `index`, or none and why.
  using Read = std::function<void(std::size_t index, std::shared_ptr<const Sound> sound,
                                  const std::string& error)>;

  // Reads the headers; `warn` hears of each file that cannot be played, and of a quit that
  // could not wait for a file still being read.
  SoundBankReader(const std::string& directory, Warn warn);
  ~SoundBankReader() { stop(); }
  SoundBankReader(const SoundBankReader&) = delete;
  SoundBankReader& operator=(const SoundBankReader&) = delete;

  // How many names have a file whose header is sound and within the limits.
  int found() const { return found_; }
  // That file for the name at `index`; empty if none.
  const std::filesystem::path& file(std::size_t index) const { return state_->files[index]; }

  // Decodes every file found, handing each sound to `read`. False, with the reason in `error`,
  // if the reader's thread cannot start (the process is at its thread limit): nothing is read.
  bool start(Read read, std::string& error);
  // The name was played: read it before the others still to read. From any thread.
  void ask(std::size_t index) { state_->asked[index].store(true); }
  // Reads the name's file once more; its earlier sound was let go. From any thread.
  void readAgain(std::size_t index);
  // The player is done holding the sound handed over for the name. From any thread.
  void settle(std::size_t index);
  // Ends the reading: nothing is handed over after it returns. A file being decoded is waited
  // for at most kStopDeadline; a read that takes longer (a stalled disk) is left to the thread,
  // which ends on its own once the read returns, and `warn` says so.
  void stop();

 private:
  // Sounds handed over and not yet settled, at most: one uploading while the next is decoded.
  static constexpr std::size_t kMostHeld = 2;
  static constexpr auto kStopDeadline = std::chrono::seconds(1);

  // Everything the thread touches, shared with it, so that a thread left to finish a read
  // outlives the reader safely.
  struct State {
    std::array<std::filesystem::path, kBankSize> files;
    Read read;
    std::array<std::atomic<bool>, kBankSize> asked{};

    std::mutex mutex;
    std::condition_variable changed;
    bool closing = false;
    bool ended = false;       // the thread is past its last use of `read`
    bool delivering = false;  // inside `read`
    std::optional<std::size_t> decoding;
    std::array<bool, kBankSize> due{};   // to be read
    std::array<bool, kBankSize> held{};  // handed over, not yet settled
    std::size_t heldCount = 0;
    bool trimDue = false;  // settled since memory was last handed back

    // With the mutex held.
    std::optional<std::size_t> nextToRead() const;
    void settleLocked(std::size_t index);
  };

  static void run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_ = std::make_shared<State>();
  Warn warn_;
  int found_ = 0;
  std::thread thread_;
};

}  // namespace lumiwand::sound
