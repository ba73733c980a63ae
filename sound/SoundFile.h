#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumiwand::sound {

// The longest sound one file may hold. The bank's longest is a few seconds; a user's pack gets
// generous room, but a small compressed file that unpacks to hours is refused before it is
// decoded, so it can neither stall the start nor take the machine's memory.
inline constexpr int kMaxSoundSeconds = 60;
// Rates and channel counts that a sound server takes and a sound pack plausibly uses.
inline constexpr int kMinSoundRate = 4000;
inline constexpr int kMaxSoundRate = 192000;
inline constexpr int kMaxSoundChannels = 8;
// What a minute of 48 kHz stereo takes as 16-bit samples: the memory one sound may cost,
// whatever its rate and channels.
inline constexpr std::size_t kMaxSoundSamples = std::size_t{kMaxSoundSeconds} * 48000 * 2;
// The largest file read at all: room for those samples stored as 64-bit floats, and for a
// header's chunks beside them.
inline constexpr std::uintmax_t kBytesPerMiB = std::uintmax_t{1} << 20;
inline constexpr std::uintmax_t kMaxSoundFileBytes = 64 * kBytesPerMiB;

// A sound file's format as its header tells it, checked against the limits above.
struct SoundFormat {
  int rate = 0;
  int channels = 0;
  std::int64_t frames = 0;
};

// 16-bit native-endian interleaved samples, as the sound server takes them.
struct Sound {
  int rate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;

  std::size_t frames() const {
    return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
  }
  std::size_t bytes() const { return samples.size() * sizeof(std::int16_t); }
};

// Every read opens the file afresh and takes it only if what it opened is a regular file of at
// most kMaxSoundFileBytes, so a file swapped for a FIFO or a device never blocks the reader.
//
// Reads only the header (WAV, Ogg Vorbis and whatever else libsndfile reads). On failure
// `error` says why in words that follow the file's name.
bool probeSoundFile(const std::filesystem::path& file, SoundFormat& format, std::string& error);

// Decodes a whole file within the limits, whatever its header claims: a file whose data runs
// past them is refused, not cut.
bool decodeSoundFile(const std::filesystem::path& file, Sound& sound, std::string& error);

}  // namespace lumiwand::sound
