#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lumiwand::soundgen {

// Writes mono samples in -1..1 as a 16-bit PCM WAV file. Samples beyond full scale are
// clamped rather than wrapped. Returns an empty text on success, else what went wrong.
std::string writeWav(const std::filesystem::path& path, const std::vector<double>& samples,
                     int sampleRate);

}  // namespace lumiwand::soundgen
