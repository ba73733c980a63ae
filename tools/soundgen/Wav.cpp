/*
 * Assembles the whole file in memory, a 44-byte header followed by the samples, then writes it in
 * one go. Failures come back as text rather than as exceptions from the stream.
 */
#include "tools/soundgen/Wav.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace lumiwand::soundgen {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kChannels = 1;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint16_t kBytesPerFrame = kChannels * kBitsPerSample / 8;
constexpr std::uint32_t kFmtChunkSize = 16;
// 4 for "WAVE", 8 + 16 for the fmt chunk and 8 for the data chunk's header.
constexpr std::uint32_t kHeaderBytesAfterRiffSize = 36;  // "WAVE", the fmt chunk, "data" + size
constexpr double kFullScale = 32767.0;

// WAV is little-endian whatever the host is.
void putLe(std::string& out, std::uint32_t value, int bytes) {
  // Lowest byte first: 0x1234 in two bytes goes out as 34 12.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

}  // namespace

std::string writeWav(const std::filesystem::path& path, const std::vector<double>& samples,
                     int sampleRate) {
  // The format's size fields are 32 bits wide, so the data and header together must fit in that.
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * kBytesPerFrame);
  std::string out;
  out.reserve(kHeaderBytesAfterRiffSize + 8 + dataBytes);
  out += "RIFF";
  putLe(out, kHeaderBytesAfterRiffSize + dataBytes, 4);
  out += "WAVEfmt ";
  putLe(out, kFmtChunkSize, 4);
  putLe(out, kFormatPcm, 2);
  putLe(out, kChannels, 2);
  putLe(out, static_cast<std::uint32_t>(sampleRate), 4);
  putLe(out, static_cast<std::uint32_t>(sampleRate) * kBytesPerFrame, 4);
  putLe(out, kBytesPerFrame, 2);
  putLe(out, kBitsPerSample, 2);
  out += "data";
  putLe(out, dataBytes, 4);
  for (double sample : samples) {
    const double clamped = std::clamp(sample, -1.0, 1.0);
    // Scaling by 32767 on both sides maps -1.0 to -32767, so no clamped sample can overflow 16
    // bits.
    const auto value = static_cast<std::int16_t>(std::lround(clamped * kFullScale));
    putLe(out, static_cast<std::uint16_t>(value), 2);
  }

  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return "cannot create " + path.string() + ": " + std::strerror(errno);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  // Closing flushes the buffer, which can itself fail, so the check has to follow it.
  file.close();
  if (!file) return "cannot write " + path.string() + ": " + std::strerror(errno);
  return {};
}

}  // namespace lumiwand::soundgen
