// Runs a given number of ticks and nothing else, for valgrind's callgrind to count
// instructions. Two runs with different counts give the cost of one tick without the
// program's start and end: (Ir(n2) - Ir(n1)) / (n2 - n1).
//   tick_loop getpos N    whole ticks of the controller with their sysfs read
//   tick_loop compute N   the tick's arithmetic alone
#include <cstdlib>
#include <iostream>
#include <string>

#include "TickRig.h"
#include "app/TickMath.h"

namespace {

constexpr std::size_t kSeriesLength = 1024;
constexpr std::int32_t kSmcMachine = 4;

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  const long count = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  if ((mode != "getpos" && mode != "compute") || count <= 0) {
    std::cerr << "usage: " << argv[0] << " getpos|compute COUNT\n";
    return 2;
  }
  if (mode == "getpos") {
    lumiwand::bench::TickRig rig;
    for (long i = 0; i < count; ++i) rig.tick();
    return 0;
  }
  const auto series = lumiwand::bench::sampleSeries(kSeriesLength);
  lumiwand::MotionHistory history;
  std::int64_t sink = 0;
  for (long i = 0; i < count; ++i) {
    const lumiwand::TickResult result = lumiwand::computeTick(
        series[static_cast<std::size_t>(i) % kSeriesLength], kSmcMachine, history);
    history = result.next;
    sink += result.jolt;
  }
  // Printed so the loop cannot be optimised away.
  std::cout << sink << "\n";
  return 0;
}
