// The generated sound bank, checked as a player and a listener would meet it: valid files, sane
// levels, a seamless hum loop, sounds that stay clear of clipping when mixed, and variants that
// really differ.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SoundBank.h"
#include "tests/tools/WavReader.h"

// POSIX leaves this declaration to the program; it is passed to posix_spawn so that the generator
// inherits the test's environment.
extern char** environ;

namespace lumiwand::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kRate = 48000;
// Maps 16-bit samples to -1.0 up to just under 1.0, since -32768 is the lowest value and 32767 the
// highest.
constexpr double kFullScale = 32768.0;
constexpr double kClipMarginDbfs = -1.0;     // nothing may come closer to full scale than this
constexpr double kQuietestPeakDbfs = -12.0;  // "around -6 dBFS": no file far below that either
constexpr double kSilenceRmsDbfs = -40.0;
constexpr double kEdgeLimit = 0.01;              // first and last samples of a faded sound
constexpr double kClearLengthMargin = 0.05;      // variants differ by 5% in length...
constexpr double kClearBrightnessMargin = 0.15;  // ...or by 15% in zero-crossing rate
constexpr double kHumLowestHz = 90.0;
constexpr double kHumHighestHz = 120.0;

// Turns an amplitude into decibels below full scale: 0.5 gives about -6. The floor of 1e-12 makes
// pure silence -240 instead of minus infinity.
double dbfs(double linear) { return 20.0 * std::log10(std::max(linear, 1e-12)); }

struct Levels {
  double peak = 0.0;
  double rms = 0.0;
};

// Peak is the largest absolute sample and rms the root of the mean square, both as fractions of
// full scale. An empty file yields zero for both, which then fails the loudness checks.
Levels levelsOf(const std::vector<std::int16_t>& samples) {
  Levels levels;
  double sum = 0.0;
  for (std::int16_t s : samples) {
    const double x = s / kFullScale;
    levels.peak = std::max(levels.peak, std::abs(x));
    sum += x * x;
  }
  levels.rms = samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
  return levels;
}

// Sign changes per sample, used as a measure of brightness that does not depend on length. Zero
// counts as positive. A mono 440 Hz sine crosses 880 times a second, about 0.018 at 48000 samples
// a second. The samples must not be empty, because their number is the divisor.
double zeroCrossingRate(const std::vector<std::int16_t>& samples) {
  int crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  }
  return static_cast<double>(crossings) / static_cast<double>(samples.size());
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An exitCode of -1 means that the generator did not start or did not exit normally.
struct GeneratorRun {
  int exitCode = -1;
  std::string errors;
  std::string output;
};

// Runs the generator with the given arguments, its standard error captured, and its standard
// output too when outputFile is given.
GeneratorRun runGenerator(const std::vector<std::string>& args, const fs::path& errorFile,
                          const fs::path& outputFile = {}) {
  std::vector<std::string> argvText = {LUMIWAND_SOUNDGEN};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argvText.size() + 1);
  // These pointers lead into the strings of argvText, which must stay unchanged until the spawn.
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The redirections take effect in the child only, so the test's own standard streams stay as
  // they are. O_TRUNC clears what an earlier run left in the same file.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!outputFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  pid_t pid = 0;
  GeneratorRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    // Waits for the generator to end, so both files are complete when they are read below.
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.errors = slurp(errorFile);
  if (!outputFile.empty()) run.output = slurp(outputFile);
  return run;
}

// Reads the bank the build wrote; only the determinism check runs the generator again.
class GeneratedBank : public ::testing::Test {
 protected:
  static fs::path bankFolder() { return LUMIWAND_SOUNDS_DIR; }
  static WavFile load(const std::string& name) { return readWav(bankFolder() / (name + ".wav")); }
  // The sample count covers all channels: 96000 samples in 2 channels at 48000 Hz last 1 second.
  static double seconds(const WavFile& wav) {
    return static_cast<double>(wav.samples.size()) / wav.channels / wav.sampleRate;
  }
};

TEST_F(GeneratedBank, EveryNameIsAValidAudibleUnclippedSixteenBitWav) {
  for (const char* name : kSoundBankNames) {
    SCOPED_TRACE(name);
    const WavFile wav = load(name);
    ASSERT_EQ(wav.error, "");
    EXPECT_EQ(wav.format, 1) << "PCM";
    EXPECT_EQ(wav.bitsPerSample, 16);
    EXPECT_EQ(wav.sampleRate, kRate);
    EXPECT_TRUE(wav.channels == 1 || wav.channels == 2);
    const Levels levels = levelsOf(wav.samples);
    // As fractions of full scale, the peak must lie between about 0.25 (-12 dBFS) and 0.89 (-1
    // dBFS). The rms check is needed as well, because one loud click in a silent file would pass
    // the peak check.
    EXPECT_LT(dbfs(levels.peak), kClipMarginDbfs);
    EXPECT_GT(dbfs(levels.peak), kQuietestPeakDbfs);
    EXPECT_GT(dbfs(levels.rms), kSilenceRmsDbfs);
  }
}

TEST_F(GeneratedBank, ARunWritesTheSameBytesAsTheBuild) {
  const fs::path dir =
      fs::temp_directory_path() / ("lumiwand-soundgen-again-" + std::to_string(getpid()));
  // The error file lies beside the folder and not in it, since the folder does not exist when the
  // child opens that file. The process id keeps simultaneous runs apart.
  const GeneratorRun run = runGenerator({(dir / "sounds").string()}, dir.string() + ".err");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  for (const char* name : kSoundBankNames) {
    SCOPED_TRACE(name);
    const std::string built = slurp(bankFolder() / (std::string(name) + ".wav"));
    // Two unreadable files would both read as empty and compare equal, so an empty one is refused
    // first.
    ASSERT_FALSE(built.empty());
    // Compared inside EXPECT_TRUE so that a mismatch does not print both binary files.
    EXPECT_TRUE(built == slurp(dir / "sounds" / (std::string(name) + ".wav")));
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::remove(dir.string() + ".err", ec);
}

TEST_F(GeneratedBank, OnlyTheBankFilesAreWritten) {
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(bankFolder())) {
    written.push_back(entry.path().filename().string());
  }
  std::vector<std::string> expected;
  expected.reserve(kSoundBankSize);
  for (const char* name : kSoundBankNames) expected.push_back(std::string(name) + ".wav");
  // A directory is listed in no particular order, so both lists are sorted; comparing them whole
  // then finds missing files as well as extra ones.
  std::sort(written.begin(), written.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(written, expected);
}

// The build and the install checks know the bank's files by this list alone.
TEST_F(GeneratedBank, ListNamesExactlyTheFilesTheBuildWrote) {
  const fs::path base =
      fs::temp_directory_path() / ("lumiwand-soundgen-list-" + std::to_string(getpid()));
  const GeneratorRun run = runGenerator({"--list"}, base.string() + ".err", base.string() + ".out");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  std::vector<std::string> listed;
  std::istringstream lines(run.output);
  // Every line counts as a name, so a blank or additional line in the output makes the comparison
  // fail.
  for (std::string line; std::getline(lines, line);) listed.push_back(line);
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(bankFolder())) {
    written.push_back(entry.path().filename().string());
  }
  std::sort(listed.begin(), listed.end());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(listed, written);
  std::error_code ec;
  fs::remove(base.string() + ".err", ec);
  fs::remove(base.string() + ".out", ec);
}

// Played back to back, the last sample runs into the first. A click is a jump in value there,
// and a kink (the wave turning back on itself) is a jump in slope; neither may exceed what the
// hum itself does anywhere inside the file.
TEST_F(GeneratedBank, HumLoopSeamIsNoBiggerThanItsOwnLargestStep) {
  const WavFile hum = load(kHumSoundName);
  ASSERT_EQ(hum.error, "");
  ASSERT_EQ(hum.channels, 1) << "the seam check below reads mono frames";
  std::vector<int> s(hum.samples.begin(), hum.samples.end());
  ASSERT_GT(s.size(), 3u);
  int largestStep = 0;
  int largestBend = 0;
  // A step is the difference of two neighbours, a bend the difference of two successive steps. For
  // 10, 14, 15 the last step is 1 and the bend is |15 - 28 + 10| = 3.
  for (std::size_t i = 2; i < s.size(); ++i) {
    largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
    largestBend = std::max(largestBend, std::abs(s[i] - 2 * s[i - 1] + s[i - 2]));
  }
  const std::size_t last = s.size() - 1;
  // Across the seam the order is s[last - 1], s[last], s[0], s[1]. That gives one step to check
  // and two bends, one centred on the last sample and one on the first.
  EXPECT_LE(std::abs(s[0] - s[last]), largestStep);
  EXPECT_LE(std::abs(s[0] - 2 * s[last] + s[last - 1]), largestBend);
  EXPECT_LE(std::abs(s[1] - 2 * s[0] + s[last]), largestBend);
}

TEST_F(GeneratedBank, HumIsALowDroneBetween90And120Hz) {
  const WavFile hum = load(kHumSoundName);
  ASSERT_EQ(hum.error, "");
  // The strongest repetition in the range of plausible periods gives the drone's pitch.
  const auto& s = hum.samples;
  // Lags from 240 samples (200 Hz) to 800 (60 Hz) are tried. The search is wider than the accepted
  // 90 to 120 Hz, so a drone at a wrong pitch can be found there and fail the test.
  const auto shortest = static_cast<std::size_t>(kRate / 200.0);
  const auto longest = static_cast<std::size_t>(kRate / 60.0);
  std::size_t bestLag = 0;
  double best = -1e300;
  for (std::size_t lag = shortest; lag <= longest; ++lag) {
    double sum = 0.0;
    // The sum of products is largest when the shifted wave lines up with itself. A best lag of 480
    // samples, for example, means 48000 / 480 = 100 Hz.
    for (std::size_t i = 0; i + lag < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i + lag];
    if (sum > best) {
      best = sum;
      bestLag = lag;
    }
  }
  const double hz = kRate / static_cast<double>(bestLag);
  EXPECT_GE(hz, kHumLowestHz);
  EXPECT_LE(hz, kHumHighestHz);
}

TEST_F(GeneratedBank, SoundsThatDoNotLoopStartAndEndSoftly) {
  for (const char* name : kSoundBankNames) {
    // The hum is left out because its end runs straight into its start, where a fade would be
    // heard as a gap on each pass.
    if (std::string(name) == kHumSoundName) continue;
    SCOPED_TRACE(name);
    const WavFile wav = load(name);
    ASSERT_FALSE(wav.samples.empty());
    // The limit of 0.01 allows sample values up to 327 in either direction.
    EXPECT_LT(std::abs(wav.samples.front() / kFullScale), kEdgeLimit);
    EXPECT_LT(std::abs(wav.samples.back() / kFullScale), kEdgeLimit);
  }
}

TEST_F(GeneratedBank, LengthsSuitEachKind) {
  struct Range {
    std::string_view prefix;
    double shortest;
    double longest;
  };
  // Shortest and longest length in seconds for each kind.
  const Range ranges[] = {{kStartSounds.name, 1.0, 1.5},   {kHumSounds.name, 1.0, 2.0},
                          {kPowerOnSounds.name, 0.6, 1.0}, {kPowerOffSounds.name, 0.5, 0.8},
                          {kSwingSounds.name, 0.3, 1.2},   {kStrikeSounds.name, 0.2, 0.6},
                          {kHitSounds.name, 0.7, 2.0}};
  double longestStrike = 0.0;
  double shortestHit = 1e9;
  for (const char* name : kSoundBankNames) {
    SCOPED_TRACE(name);
    const WavFile wav = load(name);
    const double length = seconds(wav);
    for (const Range& range : ranges) {
      const std::string n(name);
      // A range applies only if a digit follows the prefix directly. A name that merely begins
      // with the same letters is passed over, and so is one that ends right after the prefix,
      // where the index yields the terminating null.
      if (n.rfind(range.prefix, 0) == 0 &&
          std::isdigit(static_cast<unsigned char>(n[range.prefix.size()]))) {
        EXPECT_GE(length, range.shortest);
        EXPECT_LE(length, range.longest);
      }
    }
    if (std::string(name).rfind(kStrikeSounds.name, 0) == 0) {
      longestStrike = std::max(longestStrike, length);
    }
    if (std::string(name).rfind(kHitSounds.name, 0) == 0)
      shortestHit = std::min(shortestHit, length);
  }
  // Comparing the two extremes covers every pair: if the longest strike is shorter than the
  // shortest hit, each strike is shorter than each hit.
  EXPECT_LT(longestStrike, shortestHit) << "hits are the longer, heavier clashes";
}

// Every pair of variants of one kind must differ clearly in length or in brightness.
void expectVariantsDiffer(const std::vector<WavFile>& variants) {
  for (std::size_t a = 0; a < variants.size(); ++a) {
    // Starting at a + 1 takes each pair once and never compares a variant with itself.
    for (std::size_t b = a + 1; b < variants.size(); ++b) {
      SCOPED_TRACE("variants " + std::to_string(a) + " and " + std::to_string(b));
      const double lengthA = static_cast<double>(variants[a].samples.size());
      const double lengthB = static_cast<double>(variants[b].samples.size());
      // The gap is relative to the longer sound: 48000 and 45000 samples give 0.0625, enough for
      // the 5% margin. Sample counts stand for length here, so the variants must share rate and
      // channel count.
      const double lengthGap = std::abs(lengthA - lengthB) / std::max(lengthA, lengthB);
      const double zcrA = zeroCrossingRate(variants[a].samples);
      const double zcrB = zeroCrossingRate(variants[b].samples);
      const double brightnessGap = std::abs(zcrA - zcrB) / std::max(zcrA, zcrB);
      EXPECT_TRUE(lengthGap > kClearLengthMargin || brightnessGap > kClearBrightnessMargin)
          << "length gap " << lengthGap << ", brightness gap " << brightnessGap;
    }
  }
}

// The variants are numbered from 0, so a count of 3 loads the files ending in 0, 1 and 2.
std::vector<WavFile> variantsOf(const SoundKind& kind) {
  std::vector<WavFile> variants;
  variants.reserve(static_cast<std::size_t>(kind.count));
  for (int i = 0; i < kind.count; ++i) {
    variants.push_back(readWav(fs::path(LUMIWAND_SOUNDS_DIR) /
                               (std::string(kind.name) + std::to_string(i) + ".wav")));
  }
  return variants;
}

TEST_F(GeneratedBank, TheSwingsDifferFromEachOther) {
  expectVariantsDiffer(variantsOf(kSwingSounds));
}

TEST_F(GeneratedBank, TheHitsAndTheStrikesDifferFromEachOther) {
  // Each kind is compared within itself only; a hit may resemble a strike as far as this test
  // goes.
  expectVariantsDiffer(variantsOf(kHitSounds));
  expectVariantsDiffer(variantsOf(kStrikeSounds));
}

// The mixer sums: the hum under a swing and a hit in the first second of start-up, all begun
// on the same sample, must still stay below full scale.
TEST_F(GeneratedBank, HumSwingHitAndStartTogetherDoNotClip) {
  const WavFile hum = load(kHumSoundName);
  const WavFile start = load(kStartSoundName);
  const std::vector<WavFile> swings = variantsOf(kSwingSounds);
  const std::vector<WavFile> hits = variantsOf(kHitSounds);
  // Tries each swing with each hit, as the loudest moment depends on how the two waveforms happen
  // to line up.
  for (std::size_t swing = 0; swing < swings.size(); ++swing) {
    for (std::size_t hit = 0; hit < hits.size(); ++hit) {
      SCOPED_TRACE("swing" + std::to_string(swing) + " + hit" + std::to_string(hit));
      const WavFile& a = swings[swing];
      const WavFile& b = hits[hit];
      const std::size_t length =
          std::max({hum.samples.size(), start.samples.size(), a.samples.size(), b.samples.size()});
      double peak = 0.0;
      for (std::size_t i = 0; i < length; ++i) {
        // Summed as a double, so a total beyond the 16-bit range is measured and not wrapped. With
        // a hum of 72000 samples, position 80000 reads its sample 8000, while the other sounds add
        // nothing after their end.
        double sum = hum.samples[i % hum.samples.size()];  // the hum loops
        for (const WavFile* w : {&start, &a, &b}) {
          if (i < w->samples.size()) sum += w->samples[i];
        }
        peak = std::max(peak, std::abs(sum) / kFullScale);
      }
      EXPECT_LT(peak, 1.0);
    }
  }
}

TEST(SoundGenerator, RefusesAMissingOrExtraArgumentWithUsage) {
  const fs::path errors =
      fs::temp_directory_path() / ("lumiwand-soundgen-usage-" + std::to_string(getpid()));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"a", "b"},
        std::vector<std::string>{""}}) {
    const GeneratorRun run = runGenerator(arguments, errors);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find("usage: soundgen OUTPUT_DIR"), std::string::npos) << run.errors;
  }
  fs::remove(errors);
}

TEST(SoundGenerator, ReportsAFolderItCannotCreate) {
  const fs::path dir =
      fs::temp_directory_path() / ("lumiwand-soundgen-blocked-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // A regular file in the middle of the path makes creating the folder fail for any user, even one
  // whom permissions would not stop.
  std::ofstream(dir / "file") << "in the way";
  // Here the error file can lie inside the folder, which already exists, and it is removed
  // together with it.
  const GeneratorRun run = runGenerator({(dir / "file" / "sounds").string()}, dir / "err");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("soundgen: cannot create folder"), std::string::npos) << run.errors;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lumiwand::testing
