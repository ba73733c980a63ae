#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumiwand::testing {

// A WAV file as a player would see it. Read independently of the generator's writer, chunk by
// chunk, so a fault in the writer's header shows up here.
struct WavFile {
  std::uint16_t format = 0;
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint16_t bitsPerSample = 0;
  std::vector<std::int16_t> samples;  // interleaved
  std::string error;                  // empty when the file parsed
};

WavFile readWav(const std::filesystem::path& path);

}  // namespace lumiwand::testing
