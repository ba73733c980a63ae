#include "sound/SoundFile.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace lumiwand::sound {
namespace {

// Decoding goes in blocks, so a header that lies about the length never sizes a buffer.
constexpr sf_count_t kBlockFrames = 4096;

struct CloseSndfile {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, CloseSndfile>;

// The most frames a file of this format may decode to.
std::int64_t frameLimit(const SoundFormat& format) {
  const auto bySamples = static_cast<std::int64_t>(kMaxSoundSamples) / format.channels;
  return std::min<std::int64_t>(std::int64_t{kMaxSoundSeconds} * format.rate, bySamples);
}

std::string tooLong() {
  return "it holds more than " + std::to_string(kMaxSoundSeconds) + " s of audio";
}

// The file may have changed since the folder was looked at: opened without waiting (a FIFO put
// in its place would block the open until a writer came), and judged by what was opened, not by
// its name. A link is followed, as a user's pack may well be made of them.
int openRegularFile(const std::filesystem::path& file, std::string& error) {
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    error = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    error = "it is not a regular file";
  } else if (static_cast<std::uintmax_t>(status.st_size) > kMaxSoundFileBytes) {
    error = "it is larger than " + std::to_string(kMaxSoundFileBytes / kBytesPerMiB) + " MiB";
  } else {
    return fd;
  }
  close(fd);
  return -1;
}

SndfileHandle openChecked(const std::filesystem::path& file, SoundFormat& format,
                          std::string& error) {
  const int fd = openRegularFile(file, error);
  if (fd < 0) return nullptr;
  SF_INFO info{};
  SndfileHandle handle(sf_open_fd(fd, SFM_READ, &info, SF_TRUE));
  if (!handle) {
    error = sf_strerror(nullptr);
    return nullptr;
  }
  format = SoundFormat{info.samplerate, info.channels, info.frames};
  if (format.rate < kMinSoundRate || format.rate > kMaxSoundRate) {
    error = "its rate of " + std::to_string(format.rate) + " Hz is outside " +
            std::to_string(kMinSoundRate) + "-" + std::to_string(kMaxSoundRate) + " Hz";
    return nullptr;
  }
  if (format.channels < 1 || format.channels > kMaxSoundChannels) {
    error = "it has " + std::to_string(format.channels) + " channels; at most " +
            std::to_string(kMaxSoundChannels) + " are played";
    return nullptr;
  }
  if (format.frames > frameLimit(format)) {
    error = tooLong();
    return nullptr;
  }
  return handle;
}

}  // namespace

bool probeSoundFile(const std::filesystem::path& file, SoundFormat& format, std::string& error) {
  return openChecked(file, format, error) != nullptr;
}

bool decodeSoundFile(const std::filesystem::path& file, Sound& sound, std::string& error) {
  SoundFormat format;
  SndfileHandle handle = openChecked(file, format, error);
  if (!handle) return false;
  const std::int64_t limit = frameLimit(format);
  const auto channels = static_cast<std::size_t>(format.channels);
  sound = Sound{format.rate, format.channels, {}};
  std::vector<std::int16_t> block(static_cast<std::size_t>(kBlockFrames) * channels);
  std::int64_t frames = 0;
  for (;;) {
    const sf_count_t got = sf_readf_short(handle.get(), block.data(), kBlockFrames);
    if (got <= 0) break;
    frames += got;
    if (frames > limit) {
      sound = Sound{};
      error = tooLong();
      return false;
    }
    sound.samples.insert(sound.samples.end(), block.begin(),
                         block.begin() + static_cast<std::ptrdiff_t>(got * format.channels));
  }
  if (sf_error(handle.get()) != SF_ERR_NO_ERROR) {
    sound = Sound{};
    error = sf_strerror(handle.get());
    return false;
  }
  if (frames == 0) {
    error = "it holds no audio";
    return false;
  }
  sound.samples.shrink_to_fit();
  return true;
}

}  // namespace lumiwand::sound
