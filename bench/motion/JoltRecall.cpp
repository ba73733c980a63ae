// Jolt recall of the input-event reading, without a device: a generated 200 Hz stream of a
// DualSense's motion node (rest noise of +-0.02 g, jolts of 30 ms at random moments, a fixed
// seed) is cut into the frames each 100 ms tick would drain, each tick's reading is taken two
// ways, the farthest frame from the previous reading (FarthestFrame, as EventNode reads) and the
// state at the tick's instant (how readings were taken before), and both go through the tick's
// arithmetic. Prints JSON: the share of jolts with a strike or hit, and the gestures at rest.
//   jolt_recall [--jolts N] [--rest-seconds S] [--seed N]
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/TickMath.h"
#include "motion/MachineClass.h"
#include "motion/linux/AxisScaling.h"
#include "motion/linux/EventDeviceKinds.h"
#include "motion/linux/FarthestFrame.h"

namespace {

using lumiwand::linux_sensors::RecordAxesG;
using lumiwand::linux_sensors::SensorRecord;

constexpr double kFrameSeconds = 0.005;  // 200 Hz, a controller's slow end
constexpr double kTickSeconds = 0.1;
constexpr double kCountsPerG = 8192.0;  // the DualSense's resolution
constexpr double kRestNoiseG = 0.02;
constexpr double kJoltSeconds = 0.030;
// A sharp strike on both of the record's axes: x +1 g, z +0.6 g, a strike when the tick sees it.
constexpr double kJoltXG = 1.0;
constexpr double kJoltZG = 0.6;
// Each jolt at a random moment of its own slot, far enough from the next one that the ticks
// answering it (the jolt, the way back, the settling) cannot be taken for the next one's.
constexpr double kSlotSeconds = 1.0;
constexpr double kSlotMarginSeconds = 0.3;
// Ticks after a jolt's start in which a strike or hit counts as its answer.
constexpr int kAnswerTicks = 3;
constexpr std::int32_t kControllerMachineClass = lumiwand::kMachineClassSmc;

struct Frame {
  double at;
  RecordAxesG acceleration;  // the record's two axes, in g
};

struct Stream {
  std::vector<Frame> frames;
  std::vector<double> jolts;  // start times
};

Stream generate(int jolts, double restSeconds, std::mt19937& random) {
  std::uniform_real_distribution<double> noise(-kRestNoiseG, kRestNoiseG);
  std::uniform_real_distribution<double> place(kSlotMarginSeconds,
                                               kSlotSeconds - kSlotMarginSeconds);
  Stream stream;
  for (int i = 0; i < jolts; ++i) stream.jolts.push_back(i * kSlotSeconds + place(random));
  const double end = jolts * kSlotSeconds + restSeconds;
  std::size_t next = 0;
  for (double at = kFrameSeconds; at < end; at += kFrameSeconds) {
    while (next < stream.jolts.size() && stream.jolts[next] + kJoltSeconds <= at) ++next;
    const bool jolting = next < stream.jolts.size() && stream.jolts[next] <= at;
    const double x = (jolting ? kJoltXG : 0.0) + noise(random);
    const double z = (jolting ? kJoltZG : 0.0) + noise(random);
    // As the node reports them: whole counts at the device's resolution.
    stream.frames.push_back({at,
                             {static_cast<int>(x * kCountsPerG) / kCountsPerG,
                              static_cast<int>(z * kCountsPerG) / kCountsPerG}});
  }
  return stream;
}

struct Outcome {
  std::vector<double> impactTimes;
  std::vector<double> gestureTimes;  // swings too
};

Outcome tickThrough(const Stream& stream, bool farthest, double phase) {
  Outcome outcome;
  lumiwand::MotionHistory history;
  std::optional<RecordAxesG> previous;
  RecordAxesG state{};
  std::size_t frame = 0;
  const double end = stream.frames.empty() ? 0.0 : stream.frames.back().at;
  for (double tick = phase; tick <= end; tick += kTickSeconds) {
    lumiwand::linux_sensors::FarthestFrame choice(previous.value_or(state));
    for (; frame < stream.frames.size() && stream.frames[frame].at <= tick; ++frame) {
      state = stream.frames[frame].acceleration;
      choice.offer(state);
    }
    const RecordAxesG chosen = farthest && previous ? choice.chosen().value_or(state) : state;
    previous = chosen;
    const SensorRecord reading = lumiwand::linux_sensors::smcRecordFromG(chosen.x, chosen.y);
    const lumiwand::TickResult result = lumiwand::computeTick({reading[0], reading[1], reading[2]},
                                                              kControllerMachineClass, history);
    history = result.next;
    if (result.impact != lumiwand::Impact::kNone) outcome.impactTimes.push_back(tick);
    if (result.impact != lumiwand::Impact::kNone || result.swing) {
      outcome.gestureTimes.push_back(tick);
    }
  }
  return outcome;
}

int answered(const Stream& stream, const Outcome& outcome) {
  int count = 0;
  for (const double jolt : stream.jolts) {
    for (const double impact : outcome.impactTimes) {
      if (impact >= jolt && impact < jolt + kAnswerTicks * kTickSeconds) {
        ++count;
        break;
      }
    }
  }
  return count;
}

long argument(int argc, char** argv, const std::string& name, long fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == name) return std::strtol(argv[i + 1], nullptr, 10);
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int jolts = static_cast<int>(argument(argc, argv, "--jolts", 100));
  const double restSeconds = static_cast<double>(argument(argc, argv, "--rest-seconds", 60));
  const auto seed = static_cast<std::mt19937::result_type>(argument(argc, argv, "--seed", 1217));
  if (jolts <= 0 || restSeconds < 0) {
    std::cerr << "usage: " << argv[0] << " [--jolts N] [--rest-seconds S] [--seed N]\n";
    return 2;
  }
  std::mt19937 random(seed);
  const Stream jolting = generate(jolts, 0.0, random);
  const Stream resting = generate(0, restSeconds, random);
  // Where the ticks fall against the stream is as random as the jolts.
  const double phase = std::uniform_real_distribution<double>(0.0, kTickSeconds)(random);

  std::cout << "{\"jolts\": " << jolts << ", \"rest_seconds\": " << restSeconds
            << ", \"seed\": " << seed << ", \"frame_hz\": " << 1.0 / kFrameSeconds
            << ", \"jolt_ms\": " << kJoltSeconds * 1000.0;
  for (const bool farthest : {true, false}) {
    const char* name = farthest ? "farthest" : "instant";
    std::cout << ", \"" << name
              << "_answered\": " << answered(jolting, tickThrough(jolting, farthest, phase))
              << ", \"" << name
              << "_rest_gestures\": " << tickThrough(resting, farthest, phase).gestureTimes.size();
  }
  std::cout << "}\n";
  return 0;
}
