// How long from play() until the sound reaches the sink: the time a user waits between a swing
// and its whoosh. Needs the test sound server (scripts/test-env.sh, lumiwand_env_start_sound).
// The figure includes the capture's own fragment (about 10 ms) and the poll step.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/qt/SoundPlayer.h"
#include "sound/SinkRecorder.h"

namespace {

namespace fs = std::filesystem;
using lumiwand::testing::framesFor;
using lumiwand::testing::SinkRecorder;

constexpr auto kWarmUp = std::chrono::milliseconds(300);
constexpr auto kGiveUp = std::chrono::seconds(5);
constexpr auto kPollStep = std::chrono::microseconds(500);
constexpr std::size_t kWindowFrames = 48;  // 1 ms
constexpr double kAudibleDbfs = -40.0;
constexpr const char* kSound = "strike0";

void BM_PlayToSound(benchmark::State& state) {
  const char* sink = std::getenv("LUMIWAND_TEST_SINK");
  if (sink == nullptr) {
    state.SkipWithError("LUMIWAND_TEST_SINK is not set: start the test sound server first");
    return;
  }
  const fs::path recording =
      fs::temp_directory_path() / ("lumiwand-bench-" + std::to_string(::getpid()) + ".raw");
  SinkRecorder recorder(sink, recording);
  auto player = lumiwand::qt::makeSdlSoundPlayer(LUMIWAND_SOUNDS_DIR, nullptr);
  if (!recorder.waitForFrames(framesFor(kWarmUp), kGiveUp) || player->soundsFound() == 0) {
    state.SkipWithError("no recording or no sounds");
    return;
  }
  for (auto _ : state) {
    player->stop(kSound);
    // Let the previous sound drain out of the sink before timing the next.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::size_t from = recorder.frames();
    const auto start = std::chrono::steady_clock::now();
    player->play(kSound);
    bool heard = false;
    while (std::chrono::steady_clock::now() - start < kGiveUp) {
      if (recorder.loudestDbfs(from, recorder.frames(), kWindowFrames) > kAudibleDbfs) {
        heard = true;
        break;
      }
      std::this_thread::sleep_for(kPollStep);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (!heard) {
      state.SkipWithError("the sound never reached the sink");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
  }
  player.reset();
  std::error_code ec;
  fs::remove(recording, ec);
}
BENCHMARK(BM_PlayToSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
