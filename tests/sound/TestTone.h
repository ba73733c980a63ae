#pragma once

// What the sound suites share: the tone they listen for, written as a file of the bank, and a
// bounded wait for something the player or the server does in its own time.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <thread>

#include "tools/soundgen/Signal.h"
#include "tools/soundgen/Wav.h"

namespace lumiwand::testing {

// Generous bounds: the machine may be loaded, and nothing here measures speed.
inline constexpr auto kSoundDeadline = std::chrono::seconds(15);
inline constexpr auto kSoundPoll = std::chrono::milliseconds(10);

// How the recording of the sink is listened to: after the recorder's first frames, in 20 ms
// windows, a tone at kToneDbfs is well above kAudibleDbfs and silence well below kQuietDbfs.
inline constexpr auto kRecorderWarmUp = std::chrono::milliseconds(200);
inline constexpr std::size_t kWindowFrames = 960;
inline constexpr double kAudibleDbfs = -30.0;
inline constexpr double kQuietDbfs = -70.0;

inline constexpr double kToneHz = 440.0;
inline constexpr double kToneDbfs = -6.0;
inline constexpr double kToneFadeSeconds = 0.01;

// A sine at kToneHz and kToneDbfs peak, faded in and out so that its edges do not click.
inline void writeTone(const std::filesystem::path& path, double seconds) {
  soundgen::Signal tone(soundgen::samplesFor(seconds));
  for (std::size_t i = 0; i < tone.size(); ++i) {
    tone[i] = std::sin(soundgen::kTwoPi * kToneHz * soundgen::secondsAt(i));
  }
  soundgen::fadeEdges(tone, kToneFadeSeconds, kToneFadeSeconds);
  soundgen::normalisePeak(tone, kToneDbfs);
  ASSERT_EQ(soundgen::writeWav(path, tone, soundgen::kSampleRate), "");
}

template <typename Condition>
bool waitUntil(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + kSoundDeadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(kSoundPoll);
  }
  return true;
}

}  // namespace lumiwand::testing
