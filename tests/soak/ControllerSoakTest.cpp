// A million motion ticks of the real controller with everything a sensor can hand it: random
// samples, the extremes with alternating signs, failed readings, the power switched off and on,
// the hum ending and restarting. Nothing may pile up: at most one timer of each kind, only the
// hum left sounding once the short sounds end, and no heap growth after warm-up.

#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/Lumiwand.h"
#include "backlight/LightResult.h"
#include "motion/ReadingStatus.h"
#include "platform/SoundBank.h"
#include "tests/fakes/FakeDesktop.h"

#if defined(__SANITIZE_ADDRESS__)
#define LUMIWAND_SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMIWAND_SOAK_UNDER_ASAN 1
#endif
#endif

namespace lumiwand::testing {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kTick{100};
constexpr milliseconds kHum{10};

constexpr long kTicks = 1'000'000;
constexpr long kWarmUpTicks = 20'000;
// The fake desktop journals every effect; clearing it this often keeps the journal small.
constexpr long kJournalWindow = 1'000;
// Roughly once a minute of ticking the user switches the blade off for a few ticks.
constexpr int kPowerOffOneIn = 600;
constexpr int kMaxOffTicks = 5;
// Short sounds end after about half a second; the hum's loop ends now and then.
constexpr long kShortSoundTicks = 5;
constexpr int kHumEndsOneIn = 40;

constexpr std::int32_t kSampleMin = -128;
constexpr std::int32_t kSampleMax = 127;
constexpr int kFullLight = 4095;
// Heap in use may wobble with vector capacities; a leak of even one small block per tick
// would pass this many times over.
constexpr long kAllowedHeapGrowthBytes = 1L << 20;

// Every sound of the bank but the hum.
std::vector<std::string> shortSounds() {
  std::vector<std::string> names;
  for (const char* name : kSoundBankNames) {
    if (std::string_view(name) != kHumSoundName) names.emplace_back(name);
  }
  return names;
}
const std::vector<std::string> kShortSounds = shortSounds();

// What the sensor answers on one tick. Mostly random motion; now and then a run of ticks at
// the extremes flipping sign every tick (a hit each time), a random corner of the range, or a
// failed reading with any of the four failure codes. The very first reading is good, as the
// blade would otherwise stop for good on the first tick.
class SensorScript {
 public:
  explicit SensorScript(std::uint32_t seed) : random_(seed) {}

  std::int32_t read(std::int32_t* sample) {
    ++reads_;
    const int kind = pick_(random_);
    if (reads_ > 1 && flipsLeft_ == 0 && kind >= kRandomPercent &&
        kind < kRandomPercent + kFlipRunPercent) {
      flipsLeft_ = flipRun_(random_);
    }
    if (flipsLeft_ > 0) {
      const bool high = --flipsLeft_ % 2 == 0;
      sample[0] = high ? kSampleMax : kSampleMin;
      sample[1] = high ? 0 : -1;  // the sign byte an SMC-class record carries with x
      sample[2] = high ? kSampleMin : kSampleMax;
      return kMotionOk;
    }
    if (reads_ == 1 || kind < kRandomPercent) {
      for (int i = 0; i < 3; ++i) sample[i] = value_(random_);
      return kMotionOk;
    }
    if (kind < kRandomPercent + kFlipRunPercent + kCornerPercent) {
      for (int i = 0; i < 3; ++i) sample[i] = coin_(random_) ? kSampleMax : kSampleMin;
      return kMotionOk;
    }
    return failure_(random_);
  }

  int lightLevel() { return light_(random_); }

 private:
  static constexpr int kRandomPercent = 80;
  static constexpr int kFlipRunPercent = 2;
  static constexpr int kCornerPercent = 10;  // the rest fail
  static constexpr int kLongestFlipRun = 30;

  std::mt19937 random_;
  std::uniform_int_distribution<int> pick_{0, 99};
  std::uniform_int_distribution<std::int32_t> value_{kSampleMin, kSampleMax};
  std::uniform_int_distribution<int> coin_{0, 1};
  std::uniform_int_distribution<int> flipRun_{2, kLongestFlipRun};
  std::uniform_int_distribution<std::int32_t> failure_{kMotionReadFailed, kMotionLookupFailed};
  std::uniform_int_distribution<int> light_{kLightFailed, kFullLight};
  long reads_ = 0;
  int flipsLeft_ = 0;
};

// Blocks in use from the heap plus the large ones malloc maps on their own.
long heapInUse() {
  const auto info = ::mallinfo2();
  return static_cast<long>(info.uordblks + info.hblkhd);
}

TEST(ControllerSoak, AMillionTicksLeaveNoTimersSoundsOrMemoryBehind) {
  Lumiwand::resetProcessStateForTesting();
  SensorScript sensor(20261215);
  std::mt19937 user(7);
  std::uniform_int_distribution<int> powerOff(1, kPowerOffOneIn);
  std::uniform_int_distribution<int> offTicks(0, kMaxOffTicks);
  std::uniform_int_distribution<int> humEnds(1, kHumEndsOneIn);

  FakeDesktop desktop;
  BladeHardware hardware;
  hardware.getMotion = [&](std::int32_t, std::int32_t, std::int32_t* sample) {
    return sensor.read(sample);
  };
  hardware.getKbBrightness = [&] { return sensor.lightLevel(); };
  hardware.setKbBrightness = [](int, int) { return kLightTaken; };
  hardware.now = [] { return std::time_t{1'700'000'000}; };
  Lumiwand blade(desktop, hardware,
                 LumiwandConfig{"reports@lumiwand.example",
                                "https://lumiwand.example/apps/version.php?current="});
  blade.init();
  blade.setOutlets(desktop.outlets());
  blade.awakeFromNib();

  [[maybe_unused]] long heapAfterWarmUp = 0;
  int offSpells = 0;
  int offTicksLeft = 0;
  for (long tick = 1; tick <= kTicks; ++tick) {
    if (offTicksLeft == 0 && powerOff(user) == 1) {
      blade.check();
      ASSERT_FALSE(blade.isGoing()) << "tick " << tick;
      ASSERT_EQ(desktop.liveTimerCount(), 0) << "tick " << tick;
      ASSERT_FALSE(desktop.isSoundPlaying(kHumSoundName)) << "tick " << tick;
      offTicksLeft = 1 + offTicks(user);
      ++offSpells;
    }
    desktop.fireTimers(kTick);
    desktop.fireTimers(kHum);
    if (offTicksLeft > 0 && --offTicksLeft == 0) {
      blade.check();
      ASSERT_TRUE(blade.isGoing()) << "tick " << tick;
    }

    ASSERT_FALSE(blade.hasError()) << "a failed reading after the first tick stopped the blade";
    ASSERT_LE(desktop.liveTimerCount(kTick), 1) << "tick " << tick;
    ASSERT_LE(desktop.liveTimerCount(kHum), 1) << "tick " << tick;
    ASSERT_EQ(desktop.liveTimerCount(), blade.isGoing() ? 2 : 0) << "tick " << tick;

    if (humEnds(user) == 1) desktop.finishSound(kHumSoundName);
    if (tick % kShortSoundTicks == 0) {
      for (const auto& name : kShortSounds) desktop.finishSound(name);
      // Once the short sounds have ended, the hum is all that may still sound.
      if (tick % kJournalWindow == 0) {
        for (const auto& name : kShortSounds) {
          ASSERT_FALSE(desktop.isSoundPlaying(name)) << name << " at tick " << tick;
        }
      }
    }
    if (tick % kJournalWindow == 0) desktop.clearJournal();
    if (tick == kWarmUpTicks) heapAfterWarmUp = heapInUse();
  }
  desktop.clearJournal();
  [[maybe_unused]] const long heapAtEnd = heapInUse();

  // Without the hum ending, the keep-alive must not start it again and again.
  if (!blade.isGoing()) blade.check();
  desktop.fireTimers(kHum);
  desktop.clearJournal();
  desktop.fireTimers(kHum);
  EXPECT_TRUE(desktop.isSoundPlaying(kHumSoundName));
  EXPECT_TRUE(desktop.journalMatching("play ").empty());

  EXPECT_GT(offSpells, 0) << "the power was never switched";
#ifndef LUMIWAND_SOAK_UNDER_ASAN
  // The sanitizer's allocator keeps its own books; there LeakSanitizer watches instead.
  EXPECT_LE(heapAtEnd - heapAfterWarmUp, kAllowedHeapGrowthBytes);
#endif
}

}  // namespace
}  // namespace lumiwand::testing
