// Writes the application's sound bank as NAME.wav files into the folder given on the command
// line. Every sound is synthesised here from fixed seeds, so the output is the same bytes on
// every build. With --list it only prints the file names it writes, one a line, for the build
// and the checks that must know them without a compiler.
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/SoundBank.h"
#include "tools/soundgen/Bank.h"
#include "tools/soundgen/Wav.h"

namespace {
constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;
constexpr std::string_view kListOption = "--list";
constexpr std::string_view kFileSuffix = ".wav";

int listFiles() {
  for (const char* name : lumiwand::kSoundBankNames) std::cout << name << kFileSuffix << '\n';
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "soundgen: cannot write the list to standard output\n";
    return kExitFailure;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]).empty() || std::string(argv[1]) == "--help") {
    std::cerr << "usage: soundgen OUTPUT_DIR\n"
                 "       soundgen "
              << kListOption << "\nWrites the " << lumiwand::kSoundBankSize
              << " sounds of the bank as 16-bit 48 kHz WAV files into OUTPUT_DIR;\n"
              << kListOption << " prints their file names, one a line.\n";
    return kExitUsage;
  }
  if (argv[1] == kListOption) return listFiles();
  const std::filesystem::path dir(argv[1]);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    std::cerr << "soundgen: cannot create folder " << dir.string() << ": "
              << (ec ? ec.message() : "a file of that name is in the way") << '\n';
    return kExitFailure;
  }
  for (const auto& sound : lumiwand::soundgen::makeBank()) {
    const std::string error =
        lumiwand::soundgen::writeWav(dir / (sound.name + std::string(kFileSuffix)), sound.samples,
                                     lumiwand::soundgen::kSampleRate);
    if (!error.empty()) {
      std::cerr << "soundgen: " << error << '\n';
      return kExitFailure;
    }
  }
  return 0;
}
