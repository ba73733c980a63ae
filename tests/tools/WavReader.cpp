/*
 * Parses a RIFF/WAVE file from memory and returns its format fields and 16-bit samples. The whole
 * file is read first, the outer header is checked against the real length, and then the chunks are
 * walked in file order until the data chunk ends the search. Failures come back as text in error,
 * not as exceptions raised here, so callers look at that before the samples.
 */
#include "tests/tools/WavReader.h"

#include <fstream>
#include <iterator>

namespace lumiwand::testing {
namespace {

constexpr std::size_t kChunkHeader = 8;
constexpr std::size_t kRiffHeader = 12;
constexpr std::size_t kFmtMinimum = 16;

// Builds a little-endian number from its highest byte down: bytes 10 27 (hex) give 0x27, then
// 0x2710, which is 10000. There is no range check, so at + width must lie within bytes.
std::uint32_t le(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

}  // namespace

WavFile readWav(const std::filesystem::path& path) {
  WavFile wav;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    wav.error = "cannot open " + path.string();
    return wav;
  }
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < kRiffHeader || bytes.compare(0, 4, "RIFF") != 0 ||
      bytes.compare(8, 4, "WAVE") != 0) {
    wav.error = "not a RIFF/WAVE file";
    return wav;
  }
  // The stored size leaves out the first 8 bytes: a 48-byte file must say 40.
  if (le(bytes, 4, 4) + kChunkHeader != bytes.size()) {
    wav.error = "RIFF size does not match the file size";
    return wav;
  }
  bool haveFormat = false;
  for (std::size_t at = kRiffHeader; at + kChunkHeader <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = le(bytes, at + 4, 4);
    const std::size_t body = at + kChunkHeader;
    if (body + size > bytes.size()) {
      wav.error = "chunk " + id + " runs past the end";
      return wav;
    }
    // A format chunk under 16 bytes is passed over like an unknown one, and a later data chunk
    // then reports the error.
    if (id == "fmt " && size >= kFmtMinimum) {
      wav.format = static_cast<std::uint16_t>(le(bytes, body, 2));
      wav.channels = static_cast<std::uint16_t>(le(bytes, body + 2, 2));
      wav.sampleRate = le(bytes, body + 4, 4);
      wav.bitsPerSample = static_cast<std::uint16_t>(le(bytes, body + 14, 2));
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat || wav.bitsPerSample != 16) {
        wav.error = "data before a 16-bit format chunk";
        return wav;
      }
      wav.samples.resize(size / 2);
      for (std::size_t i = 0; i < wav.samples.size(); ++i) {
        wav.samples[i] = static_cast<std::int16_t>(le(bytes, body + 2 * i, 2));
      }
      return wav;
    }
    // Chunks start on even offsets, so an odd size is followed by a pad byte: size 5 moves on by 8
    // + 5 + 1 = 14.
    at = body + size + (size & 1u);
  }
  wav.error = "no data chunk";
  return wav;
}

}  // namespace lumiwand::testing
