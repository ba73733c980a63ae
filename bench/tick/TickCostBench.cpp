// What one motion tick costs: the arithmetic alone, the sensor read alone, and the whole tick
// of the controller on the fake desktop with its sysfs read. The tick runs ten times a second
// on the window's thread, so its cost is time the window cannot paint.
#include <benchmark/benchmark.h>

#include "TickRig.h"
#include "app/TickMath.h"

namespace {

using lumiwand::bench::TickRig;

constexpr std::size_t kSeriesLength = 1024;  // a power of two, for the cheap wrap below
constexpr std::int32_t kSmcMachine = 4;

void BM_ComputeTick(benchmark::State& state) {
  const auto series = lumiwand::bench::sampleSeries(kSeriesLength);
  lumiwand::MotionHistory history;
  std::size_t i = 0;
  for (auto _ : state) {
    const lumiwand::TickResult result =
        lumiwand::computeTick(series[i++ & (kSeriesLength - 1)], kSmcMachine, history);
    history = result.next;
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ComputeTick);

void BM_SensorRead_Applesmc(benchmark::State& state) {
  TickRig rig;
  for (auto _ : state) benchmark::DoNotOptimize(rig.readSensor());
  state.counters["failed_reads"] = static_cast<double>(rig.failedReads());
}
BENCHMARK(BM_SensorRead_Applesmc)->Unit(benchmark::kMicrosecond);

void BM_Getpos_FakeDesktop_Applesmc(benchmark::State& state) {
  TickRig rig;
  for (auto _ : state) rig.tick();
  state.counters["failed_reads"] = static_cast<double>(rig.failedReads());
}
BENCHMARK(BM_Getpos_FakeDesktop_Applesmc)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
